#pragma once

#include "support/SourceFile.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <map>
#include <memory>
#include <set>

/** Finds in the program's sources every text a user can see, whatever wraps it.

    A text is found where it is given to a lookup (TRANS, juce::translate, NEEDS_TRANS) and to every
    function that hands one of its parameters on to a lookup, found by following the parameters:
    the cloud pages' "t", a progress window's title, a dialog builder's "label" lambda. An argument
    that is a named constant, a ternary of literals, or a call of a function whose literals it
    returns is followed too. A lookup of anything else (a table's field, a lambda's parameter) is
    "unresolved": the test names where its texts come from (resolve), so a new way of reaching a
    lookup fails until it is described.

    Literals given to what the user sees without a lookup are "unlooked": the setters of labels,
    buttons, tooltips, combo boxes, menus, boxes and windows, the prompts and every function that
    hands its parameter on to one of those, followed the same way.

    What it cannot see: texts kept in a member or a container before a lookup that the test does not
    describe, texts built at run time, and names that are called through a pointer to a function. */
class UserTextScan
{
public:
    struct Place
    {
        std::string file;
        int line = 0;
    };

    /** A call: where it is, the function called and the argument concerned, as written. */
    struct Site
    {
        std::string file;
        int line = 0;
        std::string function;
        std::string argument;
    };

    /** Where the texts of an unresolved lookup come from. */
    struct Source
    {
        enum class Kind
        {
            callArguments, // the literal argument `index` of every call of `symbol` in `file`
            fields,        // field `index` of each braced element of the array `symbol` in `file`
            literals,      // every literal of the function or variable `symbol` in `file`
            marked         // every NEEDS_TRANS literal in `file`
        };

        Kind kind;
        const char* file;
        const char* symbol = "";
        size_t index = 0;
    };

    explicit UserTextScan (const juce::File& sourceRoot);

    /** Every text found with the places it is written. */
    const std::map<std::string, std::vector<Place>>& getTexts() const { return texts; }

    /** The lookups whose texts the scan cannot follow and no resolve() described. */
    std::vector<Site> getUnresolved() const;

    /** Literals shown without a lookup (the argument is the literal). */
    const std::vector<Site>& getUnlooked() const { return unlooked; }

    /** The functions found to hand a parameter on to a lookup: "file: name (parameter n)". */
    std::vector<std::string> getWrappers() const;

    /** Describes the lookups of `argument` (as written without spaces) in `file`: the texts of the
        sources are added. Returns the number of texts the sources gave, 0 when there is no such
        lookup among the unresolved ones or a source gave nothing. */
    size_t resolve (const std::string& file, const std::string& argument, const std::vector<Source>& sources);

private:
    /** A function that hands parameter `index` on to a lookup or to something the user sees. */
    struct Forwarder
    {
        std::string unit; // the file's path without its extension
        std::string name;
        size_t index = 0, minArgs = 0, maxArgs = 0;
        bool everywhere = false; // an override: called through its interface from anywhere
    };

    const SourceFile* find (const std::string& path) const;
    std::string unitOf (const SourceFile& file) const;
    const std::set<std::string>& visibleUnits (const SourceFile& file);
    bool reaches (const SourceFile& file, const Forwarder& f, const SourceFile::Call& call);
    static bool isTranslation (const SourceFile::Call& call);
    bool isLookup (const SourceFile& file, const SourceFile::Call& call);
    void addText (const std::string& text, const SourceFile& file, int line);
    void followTextArgument (const SourceFile& file, const SourceFile::Call& call, size_t index);
    bool addLiteralsOf (const SourceFile& file, SourceFile::Range range);
    bool addReturnedTexts (const SourceFile& file, SourceFile::Range range);
    bool addConstant (const SourceFile& file, const std::string& name, int line);
    const SourceFile::Function* parameterOwner (const SourceFile& file, size_t token) const;
    /** The function as one that hands on the named parameter. */
    Forwarder forwarderOf (const SourceFile& file, const SourceFile::Function& f, const std::string& parameter) const;
    void findTexts();
    void findUnlooked();
    size_t addSource (const Source& source);
    static SourceFile::Range initialiserOf (const SourceFile& file, const std::string& symbol);

    std::vector<std::unique_ptr<SourceFile>> files;
    std::map<std::string, std::set<std::string>> visible;
    std::set<std::string> overriddenNames; // "unit:name"
    std::map<std::string, std::vector<Place>> texts;
    std::vector<Forwarder> wrappers;
    std::set<std::string> wrapperKeys;
    std::deque<Forwarder> pending;
    std::vector<std::pair<Site, bool>> unresolved; // bool: described by resolve()
    std::vector<Site> unlooked;
};
