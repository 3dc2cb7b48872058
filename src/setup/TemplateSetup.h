#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class JobRunner;
class SetupFiles;

/** The template setup: one setup file with its data folder in the template folder shared by all
    users of the computer. A user without a setup of their own starts from a copy of it,
    "SetupFromTemplate.tyr" in the setup-files folder, which is then the open setup (the template
    itself is never written). */
class TemplateSetup
{
public:
    static constexpr const char* templateFileName = "template.tyr";
    static constexpr const char* importedFileName = "SetupFromTemplate.tyr";

    TemplateSetup (const juce::File& templateFolder, const juce::File& setupFilesFolder, SetupFiles& setupFiles);

    /** The template file; it need not exist. */
    juce::File getTemplateFile() const { return templateFolder.getChildFile (templateFileName); }

    /** The copy the import makes and opens. */
    juce::File getImportedFile() const { return setupFilesFolder.getChildFile (importedFileName); }

    /** True when a template file exists (the first page then offers the import). */
    bool hasTemplate() const;

    /** Copies the template's data folder over that of an earlier import (other files there stay),
        copies the template over "SetupFromTemplate.tyr" (through a temporary file) and reads the
        copy (SetupFiles::ReadSetup). False, nothing copied and the open setup kept, when there is
        no template file or it does not read as a setup; false, the earlier copy kept, when the
        copy fails. */
    bool importTemplateSetup();

    /** importTemplateSetup with the copy and the read of the copy run as a job of the runner
        (SetupFiles::readSetupOn): `done` is told the result on the message thread; a quit during
        the import opens nothing and calls nothing. Returns at once. */
    void importTemplateSetupOn (JobRunner& runner, std::function<void (bool read)> done);

private:
    /** The first half of importTemplateSetup: the template and its data folder copied to the
        target; false, nothing copied, when there is no template or it does not read as a setup.
        Touches only the files: any thread. */
    static bool copyTemplate (const juce::File& source, const juce::File& target);

    /** True when the file holds a complete setup. */
    static bool readsAsSetup (const juce::File& file);

    juce::File templateFolder, setupFilesFolder;
    SetupFiles& files;
};
