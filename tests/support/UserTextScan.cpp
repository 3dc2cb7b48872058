/*
 * Reads the sources under a folder and sorts their string literals into those that reach a
 * translation lookup and those shown without one. The constructor does all the scanning: it loads
 * and sorts the files, notes overridden functions, then runs findTexts() and after it
 * findUnlooked(), which needs the finished list of wrappers. Both work outwards from known
 * functions: when an argument is a parameter of the enclosing function, that function joins the
 * queue and its callers are examined in turn. Arguments that cannot be followed are kept as
 * unresolved until resolve() names sources for them.
 */
#include "support/UserTextScan.h"

#include <algorithm>

namespace
{
using Kind = SourceFile::Token::Kind;
using Range = SourceFile::Range;

/** What the user sees, and which arguments of it are texts: JUCE's labels, buttons, tooltips, combo
    boxes, menus, drawn texts, message boxes and windows, and the program's prompts and windows. */
const std::map<std::string, std::vector<size_t>>& shownArguments()
{
    // Indexes count from zero. Where overloads place the text differently, each possible position
    // is listed; an id in that position holds no literal and so reports nothing.
    static const std::map<std::string, std::vector<size_t>> shown{
        {"setButtonText", {0}},
        {"setText", {0}},
        {"setTooltip", {0}},
        {"setTextWhenNothingSelected", {0}},
        {"setTextWhenNoChoicesAvailable", {0}},
        {"addItem", {0, 1}}, // ComboBox (text, id), PopupMenu (id, text)
        {"addSectionHeading", {0}},
        {"addSectionHeader", {0}},
        {"addSubMenu", {0}},
        {"addColumn", {0}},
        {"addTab", {0}},
        {"drawText", {0}},
        {"drawFittedText", {0}},
        {"drawMultiLineText", {0}},
        {"setTextValueSuffix", {0}},
        {"setStatusMessage", {0}},
        {"setIconTooltip", {0}},
        {"ThreadWithProgressWindow", {0}},
        {"SplashScreen", {0}},
        {"DocumentWindow", {0}},
        {"DialogWindow", {0}},
        {"AlertWindow", {0, 1}},
        {"addButton", {0}},
        {"addTextBlock", {0}},
        {"showMessageBox", {1, 2}},
        {"showMessageBoxAsync", {1, 2}},
        {"showOkCancelBox", {1, 2, 3, 4}},
        {"showYesNoBox", {1, 2}},
        {"showYesNoCancelBox", {1, 2}},
        {"FileChooser", {0}},
        {"TextButton", {0}},
        {"ToggleButton", {0}},
        {"inform", {1, 2}},    // PromptService
        {"ask", {0, 1, 2, 3}}, // PromptService
        {"chooseFile", {0}},   // PromptService
        {"ShowInWindow", {1}}, // Utils
        {"ShowDialog", {1}}};  // Utils
    return shown;
}

// Decides whether a literal counts as a text: ": " or "%d" splits here, the first has no letter
// and is ignored, the second has one and counts. The cast is needed because std::isalpha is
// undefined for negative char values, which bytes of UTF-8 text can be.
bool hasLetter (const std::string& text)
{
    return std::any_of (text.begin(), text.end(),
                        [] (char c) { return std::isalpha (static_cast<unsigned char> (c)); });
}

bool isEmptyArgument (const std::string& written)
{
    return written.empty() || written == "{}" || written == "\"\"" || written == "juce::String()" ||
           written == "juce::String{}";
}
} // namespace

UserTextScan::UserTextScan (const juce::File& sourceRoot)
{
    for (const auto& entry : juce::RangedDirectoryIterator (sourceRoot, true, "*.cpp;*.h"))
    {
        // Forward slashes on every platform, so that paths compare equal to those written in
        // include lines and in the sources given to resolve().
        const auto relative = entry.getFile().getRelativePathFrom (sourceRoot).replaceCharacter ('\\', '/');
        files.push_back (
            std::make_unique<SourceFile> (relative.toStdString(), entry.getFile().loadFileAsString().toStdString()));
    }

    // Directory order is not fixed; sorting makes the order of the results repeatable.
    std::sort (files.begin(), files.end(), [] (const auto& a, const auto& b) { return a->path < b->path; });

    // Keyed by unit, so an override declared in a header is also recognised at its definition in
    // the .cpp file of the same name.
    for (const auto& file : files)
        for (const auto& name : file->overridden)
            overriddenNames.insert (unitOf (*file) + ":" + name);

    findTexts();
    findUnlooked();
}

// The path must be written as it was stored, relative to the root. Gives nullptr for a header that
// lies outside the scanned folder, which visibleUnits() then passes over.
const SourceFile* UserTextScan::find (const std::string& path) const
{
    for (const auto& file : files)
        if (file->path == path)
            return file.get();

    return nullptr;
}

// Gives a header and its source one shared name: "ui/Page.h" and "ui/Page.cpp" both become
// "ui/Page".
std::string UserTextScan::unitOf (const SourceFile& file) const
{
    return file.path.substr (0, file.path.rfind ('.'));
}

// Works out which units a file can call into, once for each file, and keeps the answer in visible.
// The returned reference stays good while other files are added, as std::map does not move its
// elements.
const std::set<std::string>& UserTextScan::visibleUnits (const SourceFile& file)
{
    const auto known = visible.find (file.path);

    if (known != visible.end())
        return known->second;

    // The file, its header and everything they include, directly or not.
    std::set<std::string> units, seen;
    std::vector<std::string> open{file.path, unitOf (file) + ".h"};

    while (!open.empty())
    {
        const auto path = open.back();
        open.pop_back();

        // Each path is expanded once, which also ends the walk when headers include each other.
        if (!seen.insert (path).second)
            continue;

        if (const auto* f = find (path))
        {
            // Including "a/B.h" makes the whole unit "a/B" visible, with the definitions in its
            // .cpp file, though the includes of that .cpp file are not followed from here.
            units.insert (unitOf (*f));

            for (const auto& include : f->includes)
                open.push_back (include);
        }
    }

    return visible[file.path] = units;
}

// Matches a call to a function by name, number of arguments and visibility, without types. The
// index test matters for default arguments: with f (a, b = 0) and index 1, the call f (x) has an
// allowed count but no argument 1. Callers rely on it when they read args[index].
bool UserTextScan::reaches (const SourceFile& file, const Forwarder& f, const SourceFile::Call& call)
{
    return call.name == f.name && call.args.size() >= f.minArgs && call.args.size() <= f.maxArgs &&
           call.args.size() > f.index && (f.everywhere || visibleUnits (file).count (f.unit) > 0);
}

bool UserTextScan::isTranslation (const SourceFile::Call& call)
{
    if (call.name == "TRANS" || call.name == "NEEDS_TRANS" || call.name == "translateWithCurrentMappings")
        return true;

    // Other classes have a translate that moves a shape, so a member call or one qualified by
    // another scope does not count.
    return call.name == "translate" && !call.member &&
           (call.fullName == "translate" || call.fullName == "juce::translate");
}

// The answer depends on the wrappers found so far, so it can turn from false to true between the
// rounds of findTexts().
bool UserTextScan::isLookup (const SourceFile& file, const SourceFile::Call& call)
{
    return isTranslation (call) ||
           std::any_of (wrappers.begin(), wrappers.end(), [&] (const Forwarder& w) { return reaches (file, w, call); });
}

void UserTextScan::addText (const std::string& text, const SourceFile& file, int line)
{
    if (hasLetter (text))
        texts[text].push_back ({file.path, line});
}

// Finds which function around the token has a parameter of that name. Inside a lambda this may be
// the outer function, whose parameter the lambda uses; nullptr means the name is no parameter.
const SourceFile::Function* UserTextScan::parameterOwner (const SourceFile& file, size_t token) const
{
    for (const auto* f : file.enclosing (token))
        if (std::find (f->params.begin(), f->params.end(), file.tokens[token].text) != f->params.end())
            return f;

    return nullptr;
}

// The parameter must be one of f's own, as its position becomes the index: for "label" in (box,
// label) that is 1. Calls may pass from minArgs up to all the parameters.
UserTextScan::Forwarder UserTextScan::forwarderOf (const SourceFile& file, const SourceFile::Function& f,
                                                   const std::string& parameter) const
{
    Forwarder w;
    w.unit = unitOf (file);
    w.name = f.name;
    w.index = static_cast<size_t> (std::find (f.params.begin(), f.params.end(), parameter) - f.params.begin());
    w.minArgs = f.minArgs;
    w.maxArgs = f.params.size();
    w.everywhere = overriddenNames.count (w.unit + ":" + f.name) > 0;
    return w;
}

bool UserTextScan::addConstant (const SourceFile& file, const std::string& name, int line)
{
    // Drops any qualifier: "Names::title" becomes "title". Without a colon rfind gives npos, and
    // npos + 1 wraps to 0, which keeps the whole name.
    const auto shortName = name.substr (name.rfind (':') + 1);
    bool found = false;

    for (const auto& other : files)
    {
        if (visibleUnits (file).count (unitOf (*other)) == 0)
            continue;

        for (const auto& [constant, literal] : other->constants)
        {
            if (constant == shortName)
            {
                // The text is placed at the line that uses the constant, not where the constant is
                // defined. The search goes on after a match, so constants of the same name in
                // several visible files are all added.
                addText (literal, file, line);
                found = true;
            }
        }
    }

    return found;
}

bool UserTextScan::addLiteralsOf (const SourceFile& file, Range range)
{
    bool found = false;

    for (auto k = range.first; k < range.second; ++k)
    {
        if (file.tokens[k].kind == Kind::text && hasLetter (file.tokens[k].text))
        {
            addText (file.tokens[k].text, file, file.tokens[k].line);
            found = true;
        }
    }

    return found;
}

// Accepts only an argument that is one call from end to end, optionally indexed. In names (i)[2]
// the tokens are 0 to 6 and range.second is 7: close is first 3, then 6, and 6 + 1 equals 7. With
// "+ x" behind it the ends differ and the result is false.
bool UserTextScan::addReturnedTexts (const SourceFile& file, Range range)
{
    // f (...) or f (...)[i]: the literals of the function's definitions the file can see
    const auto& t = file.tokens;

    if (t[range.first].kind != Kind::identifier || !file.isPunctuation (range.first + 1, "("))
        return false;

    auto close = file.matching (range.first + 1);

    if (file.isPunctuation (close + 1, "["))
        close = file.matching (close + 1);

    if (close + 1 != range.second)
        return false;

    const auto name = t[range.first].text.substr (t[range.first].text.rfind (':') + 1);
    bool found = false;

    for (const auto& other : files)
    {
        if (visibleUnits (file).count (unitOf (*other)) == 0)
            continue;

        for (const auto& f : other->functions)
            if (f.name == name)
                found = addLiteralsOf (*other, {f.begin, f.end}) || found;
    }

    return found;
}

// Tries the readings of an argument from the simplest on: a lone literal, a parameter, a constant,
// a ternary, a lookup, a call that returns literals. The first that fits ends it; if none does,
// the argument is recorded as unresolved.
void UserTextScan::followTextArgument (const SourceFile& file, const SourceFile::Call& call, size_t index)
{
    const auto range = call.args[index];
    const auto written = file.textOf (range);
    const auto& t = file.tokens;

    if (isEmptyArgument (written))
        return;

    const Site site{file.path, t[range.first].line, call.fullName, written};

    if (range.second - range.first == 1 && t[range.first].kind == Kind::text)
    {
        addText (t[range.first].text, file, t[range.first].line);
        return;
    }

    if (range.second - range.first == 1 && t[range.first].kind == Kind::identifier)
    {
        if (const auto* owner = parameterOwner (file, range.first))
        {
            if (owner->name.empty()) // an unnamed lambda: its callers are not known
                unresolved.push_back ({site, false});
            else
            {
                const auto w = forwarderOf (file, *owner, t[range.first].text);
                const auto key = w.unit + ":" + w.name + ":" + std::to_string (w.index);

                // The key lets a function in once for each parameter, so one that passes its
                // parameter on to itself does not queue for ever. wrappers lasts through all
                // rounds, while pending is emptied within each.
                if (wrapperKeys.insert (key).second)
                {
                    wrappers.push_back (w);
                    pending.push_back (w);
                }
            }

            return;
        }

        // A name declared earlier is not looked for among the constants. Being neither a literal
        // nor a call, it falls through to the unresolved ones.
        if (!file.declaredBefore (range.first) && addConstant (file, t[range.first].text, t[range.first].line))
            return;
    }

    // Literals at the top level, and whether the rest is looked up ("TRANS (a) + x", "c ? "a" : "b")
    std::vector<size_t> literals;
    bool lookedUp = false, ternary = false;

    for (auto k = range.first; k < range.second; ++k)
    {
        if (t[k].kind == Kind::identifier && file.isPunctuation (k + 1, "("))
        {
            if (const auto* inner = file.callAt (k))
                lookedUp = isLookup (file, *inner) || lookedUp;

            // Jumps over the call's parentheses, so the literals inside them do not count as
            // top-level ones.
            k = file.matching (k + 1);
        }
        else if (t[k].kind == Kind::text)
            literals.push_back (k);
        else
            ternary = ternary || file.isPunctuation (k, "?");
    }

    if (ternary && !literals.empty())
    {
        for (const auto k : literals)
            addText (t[k].text, file, t[k].line);

        return;
    }

    // TRANS ("Size") + ": " is settled, as the added literal has no letter; TRANS ("Size") + " of
    // file" is not, because those words never pass through the lookup.
    const bool rawLetters =
        std::any_of (literals.begin(), literals.end(), [&] (size_t k) { return hasLetter (t[k].text); });

    if ((lookedUp && !rawLetters) || addReturnedTexts (file, range))
        return;

    unresolved.push_back ({site, false});
}

void UserTextScan::findTexts()
{
    // A wrapper found late changes how earlier arguments read ("t (a) + b" is looked up once t is
    // known): the rounds repeat until no new wrapper turns up.
    for (size_t known = 0;; known = wrappers.size())
    {
        // Results are rebuilt in each round, or texts would be entered twice. The known wrappers
        // are queued again by hand, since their keys would keep followTextArgument() from doing
        // it.
        texts.clear();
        unresolved.clear();
        pending.assign (wrappers.begin(), wrappers.end());

        for (const auto& file : files)
            for (const auto& call : file->calls)
                if (isTranslation (call) && !call.args.empty())
                    followTextArgument (*file, call, 0);

        while (!pending.empty())
        {
            // Copied before the pop, because the calls below may add to the queue.
            const auto w = pending.front();
            pending.pop_front();

            for (const auto& file : files)
                for (const auto& call : file->calls)
                    if (reaches (*file, w, call))
                        followTextArgument (*file, call, w.index);
        }

        // If round one finds 3 wrappers, 3 differs from 0 and a second round starts with known at
        // 3. If it adds none, its results were made with the full list and stand.
        if (wrappers.size() == known)
            return;
    }
}

void UserTextScan::findUnlooked()
{
    std::deque<Forwarder> sinks;
    std::set<std::string> sinkKeys;
    std::set<std::pair<std::string, size_t>> seen; // a literal reached through two setters counts once

    for (const auto& [name, indexes] : shownArguments())
    {
        for (const auto index : indexes)
        {
            // These functions belong to no scanned unit, so they are matched everywhere by name;
            // minArgs 0 and the wide maxArgs leave the number of arguments practically open.
            Forwarder f;
            f.name = name;
            f.index = index;
            f.maxArgs = 99;
            f.everywhere = true;
            sinks.push_back (f);
        }
    }

    while (!sinks.empty())
    {
        const auto sink = sinks.front();
        sinks.pop_front();

        for (const auto& file : files)
        {
            for (const auto& call : file->calls)
            {
                if (!reaches (*file, sink, call))
                    continue;

                // A wrapper of the same name that looks this argument up is no setter.
                if (std::any_of (wrappers.begin(), wrappers.end(),
                                 [&] (const Forwarder& w)
                                 { return w.index == sink.index && reaches (*file, w, call); }))
                    continue;

                const auto range = call.args[sink.index];
                const auto& t = file->tokens;

                if (range.second - range.first == 1 && t[range.first].kind == Kind::identifier)
                {
                    if (const auto* owner = parameterOwner (*file, range.first);
                        owner != nullptr && !owner->name.empty())
                    {
                        // The enclosing function shows its parameter to the user, so its own
                        // callers are checked as for a setter. Any other lone name is passed over
                        // without a report.
                        auto next = forwarderOf (*file, *owner, t[range.first].text);

                        if (sinkKeys.insert (next.unit + ":" + next.name + ":" + std::to_string (next.index)).second)
                            sinks.push_back (next);
                    }

                    continue;
                }

                // Literals at the top level or made into a juce::String; a lookup's own are fine.
                for (auto k = range.first; k < range.second; ++k)
                {
                    if (t[k].kind == Kind::identifier && file->isPunctuation (k + 1, "("))
                    {
                        const auto* inner = file->callAt (k);
                        const bool makesString = t[k].text == "juce::String" || t[k].text == "String" ||
                                                 t[k].text == "juce::String::formatted";

                        // The content of a juce::String (...) is read on, token by token, so "Size
                        // " in juce::String ("Size ") + TRANS ("a") is reported. Other calls are
                        // jumped over whole, which leaves out the literal of the TRANS.
                        if (!makesString || (inner != nullptr && isLookup (*file, *inner)))
                            k = file->matching (k + 1);
                    }
                    else if (t[k].kind == Kind::text && hasLetter (t[k].text) && seen.insert ({file->path, k}).second)
                        unlooked.push_back ({file->path, t[k].line, call.fullName, t[k].text});
                }
            }
        }
    }
}

std::vector<UserTextScan::Site> UserTextScan::getUnresolved() const
{
    std::vector<Site> open;

    for (const auto& [site, described] : unresolved)
        if (!described)
            open.push_back (site);

    return open;
}

std::vector<std::string> UserTextScan::getWrappers() const
{
    std::vector<std::string> names;

    for (const auto& w : wrappers)
        names.push_back (w.unit + ": " + w.name + " (parameter " + std::to_string (w.index) + ")");

    return names;
}

// Marks every lookup in the file with this argument, then adds up the sources: 3 and 2 texts give
// 5, but 3 and 0 give 0. The marks and the texts already added remain in that case, so the caller
// has to check the result.
size_t UserTextScan::resolve (const std::string& file, const std::string& argument, const std::vector<Source>& sources)
{
    bool matched = false;

    for (auto& [site, described] : unresolved)
    {
        if (site.file == file && site.argument == argument)
        {
            described = true;
            matched = true;
        }
    }

    if (!matched)
        return 0;

    size_t total = 0;

    for (const auto& source : sources)
    {
        const auto found = addSource (source);

        if (found == 0)
            return 0;

        total += found;
    }

    return total;
}

// Takes the first place where the name is followed by one of these forms. For names[] = {"a"} the
// tokens are names 0, [ 1, ] 2, = 3, { 4: j goes from 1 to 3 to 4. A bracketed range starts at the
// opening bracket and stops before the closing one; {0, 0} is an empty range for no match.
SourceFile::Range UserTextScan::initialiserOf (const SourceFile& file, const std::string& symbol)
{
    // name = "..", name (".."), name {..}, name[] = {..}: the range after '=' or of the brackets
    const auto& t = file.tokens;

    for (size_t k = 0; k + 2 < t.size(); ++k)
    {
        if (t[k].kind != Kind::identifier || t[k].text.substr (t[k].text.rfind (':') + 1) != symbol)
            continue;

        auto j = k + 1;

        if (file.isPunctuation (j, "["))
            j = file.matching (j) + 1;

        if (file.isPunctuation (j, "=") && file.isPunctuation (j + 1, "{"))
            ++j;

        if (file.isPunctuation (j, "(") || file.isPunctuation (j, "{"))
            return {j, file.matching (j)};

        if (file.isPunctuation (j, "=") && j + 1 < t.size() && t[j + 1].kind == Kind::text)
            return {j + 1, j + 2};
    }

    return {0, 0};
}

size_t UserTextScan::addSource (const Source& source)
{
    const auto* file = find (source.file);

    if (file == nullptr)
        return 0;

    size_t found = 0;
    const auto& t = file->tokens;
    // Counts literals with letters, repeats included, so the total can exceed the number of
    // different texts.
    const auto take = [&] (size_t k)
    {
        if (t[k].kind == Kind::text && hasLetter (t[k].text))
        {
            addText (t[k].text, *file, t[k].line);
            ++found;
        }
    };

    switch (source.kind)
    {
    case Source::Kind::callArguments:
        for (const auto& call : file->calls)
            if (call.name == source.symbol && call.args.size() > source.index)
                for (auto k = call.args[source.index].first; k < call.args[source.index].second; ++k)
                    take (k);
        break;

    case Source::Kind::marked:
        for (const auto& call : file->calls)
            if (call.name == "NEEDS_TRANS" && !call.args.empty())
                take (call.args[0].first);
        break;

    case Source::Kind::literals:
    {
        bool function = false;

        for (const auto& f : file->functions)
        {
            if (f.name == source.symbol)
            {
                function = true;

                for (auto k = f.begin; k < f.end; ++k)
                    take (k);
            }
        }

        // The variable's initialiser is read only if no function in the file has the name; with
        // several functions of that name, all their bodies are taken.
        if (!function)
        {
            const auto [first, last] = initialiserOf (*file, source.symbol);

            for (auto k = first; k < last; ++k)
                take (k);
        }
        break;
    }

    case Source::Kind::fields:
    {
        auto [first, last] = initialiserOf (*file, source.symbol);

        // In {{{"a", 1}, {"b", 2}}} the second brace closes directly before the last one, so one
        // layer is peeled off; the next brace closes after "a", 1 and is an element, which ends
        // the loop.
        while (file->isPunctuation (first + 1, "{") && file->matching (first + 1) + 1 == last) // array{{...}}
        {
            ++first;
            --last;
        }

        for (auto element = first + 1; element < last; ++element)
        {
            if (!file->isPunctuation (element, "{"))
                continue;

            // the fields of one element, split at its own commas
            size_t field = 0;
            const auto elementEnd = file->matching (element);

            for (auto j = element + 1; j < elementEnd; ++j)
            {
                // Brackets inside an element are jumped over, so their commas do not shift the
                // count: in {1, f (2, 3), "b"} the literal "b" is field 2. Literals within such
                // brackets are not taken.
                if (file->isPunctuation (j, "(") || file->isPunctuation (j, "{") || file->isPunctuation (j, "["))
                    j = file->matching (j);
                else if (file->isPunctuation (j, ","))
                    ++field;
                else if (field == source.index)
                    take (j);
            }

            // Continues behind the element's closing brace, so braces nested in it are not read as
            // further elements.
            element = elementEnd;
        }
        break;
    }
    }

    return found;
}
