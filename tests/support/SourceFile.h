#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

/** One C++ source file read as tokens, enough to follow texts through the code: the function and
    lambda definitions with their parameter names, the calls with their arguments, the includes and
    the named constants given a string literal. Comments and preprocessor lines other than includes
    are skipped; adjacent string literals are joined and their escapes resolved, as the compiler does. */
class SourceFile
{
public:
    struct Token
    {
        enum class Kind
        {
            identifier, // qualified names are one token ("juce::translate")
            text,       // a string literal, escapes resolved
            number,
            character,
            punctuation // one character, or "->" / "::"
        };

        Kind kind;
        std::string text;
        int line;
    };

    /** A half-open range of token indexes. */
    using Range = std::pair<size_t, size_t>;

    /** A function, constructor or lambda with a body. Named lambdas are those assigned to a name
        ("const auto label = [this] (...) { ... }"); other lambdas have an empty name. */
    struct Function
    {
        std::string name;                // the last part of a qualified name
        std::vector<std::string> params; // "" for a parameter without a name
        size_t minArgs = 0;              // the parameters without a default
        size_t begin = 0, end = 0;       // from the name to the closing brace of the body
    };

    struct Call
    {
        std::string name;     // the last part of the called name
        std::string fullName; // as written ("juce::translate")
        size_t at = 0;        // the name's token
        bool member = false;  // called through '.' or "->"
        std::vector<Range> args;
    };

    SourceFile (std::string relativePath, const std::string& content);

    const std::string path; // relative to the source root, '/'-separated
    std::vector<Token> tokens;
    std::vector<Function> functions;
    std::vector<Call> calls;
    std::vector<std::string> includes;                          // the quoted includes, as written
    std::vector<std::pair<std::string, std::string>> constants; // declared const: x = "..", x ("..")
    std::vector<std::string> overridden;                        // names declared or defined with override

    /** The index of the bracket closing the one at open, or the last index when there is none. */
    size_t matching (size_t open) const;

    /** The tokens of a range written without spaces, literals in double quotes ("entry.text"). */
    std::string textOf (Range range) const;

    /** The functions whose span holds the token, innermost first. */
    std::vector<const Function*> enclosing (size_t token) const;

    /** The calls of one of the names ("path:line name"), in the file's order; with `membersOnly`
        only those called through '.' or "->". */
    std::vector<std::string> placesOfCalls (const std::set<std::string>& names, bool membersOnly = false) const;

    /** The call whose name is the token, or nullptr. */
    const Call* callAt (size_t token) const;

    bool isPunctuation (size_t token, const char* text) const;

    /** Whether the identifier at the token is declared earlier in its innermost function: a local
        or loop variable, not a constant of the file. */
    bool declaredBefore (size_t token) const;

private:
    void tokenise (const std::string& content);
    void findFunctions();
    void findCalls();
    void findConstants();
    std::vector<Range> splitList (size_t open, bool angles) const;
    bool declaresParameter (Range arg) const;
};
