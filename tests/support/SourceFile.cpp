/*
 * Breaks C++ source text into tokens and finds in them, by pattern and without a full parser,
 * function bodies, calls, quoted includes, overridden names and string constants. The constructor
 * does all of this in a fixed order: tokens first, then functions, whose name positions the search
 * for calls needs to tell a definition from a call. Functions and calls refer to tokens by index,
 * so the tokens must stay unchanged afterwards. The const queries then answer from these lists,
 * for example which functions enclose a token or on which lines given names are called.
 */
#include "support/SourceFile.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace
{
using Kind = SourceFile::Token::Kind;

// The cast to unsigned char is needed because std::isalpha is undefined for negative values, which
// a non-ASCII byte has where char is signed.
bool isIdentifierStart (char c)
{
    return std::isalpha (static_cast<unsigned char> (c)) != 0 || c == '_';
}

bool isIdentifierChar (char c)
{
    return std::isalnum (static_cast<unsigned char> (c)) != 0 || c == '_';
}

/** Words that are followed by '(' without being a call or a function name. */
const std::set<std::string>& notCallable()
{
    // Without this list "if (x) {" would pass for a function with a body in findFunctions, and
    // "sizeof (x)" for a call in findCalls.
    static const std::set<std::string> words{"if",       "for",      "while",    "switch",        "catch",
                                             "return",   "sizeof",   "decltype", "static_assert", "alignof",
                                             "noexcept", "defined",  "throw",    "new",           "delete",
                                             "case",     "operator", "alignas",  "typeid",        "co_return"};
    return words;
}

/** Words that may stand before a call's name without making it a declaration. */
const std::set<std::string>& beforeACall()
{
    // An identifier right before a name is otherwise taken for its type, as in "Foo bar (x)".
    // findCalls and declaredBefore both rely on these exceptions, so that "return x" does not
    // declare x.
    static const std::set<std::string> words{"return", "case", "else", "new", "throw", "co_return", "delete", "do"};
    return words;
}

/** Words between a parameter list and the body. */
const std::set<std::string>& qualifiers()
{
    static const std::set<std::string> words{"const", "noexcept", "override", "final", "mutable", "volatile"};
    return words;
}

char resolveEscape (char c)
{
    switch (c)
    {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'r':
        return '\r';
    case '0':
        return '\0';
    default:
        return c; // quotes, backslash and anything else stand for themselves
    }
}
} // namespace

SourceFile::SourceFile (std::string relativePath, const std::string& content) : path (std::move (relativePath))
{
    tokenise (content);
    findFunctions();
    findCalls();
    findConstants();
}

void SourceFile::tokenise (const std::string& s)
{
    size_t i = 0;
    const size_t n = s.size();
    int line = 1;
    // A merged literal keeps the line of its first piece. findConstants depends on the merging,
    // since it expects a value to be exactly one token.
    const auto add = [this, &line] (Kind kind, std::string text)
    {
        if (kind == Kind::text && !tokens.empty() && tokens.back().kind == Kind::text)
            tokens.back().text += text; // "a" "b" is one literal
        else
            tokens.push_back ({kind, std::move (text), line});
    };
    // For spans that may hold line breaks: it counts those before the target, so later tokens keep
    // the right line. A break at the target itself is left to the main loop.
    const auto skipTo = [&] (size_t to)
    {
        line +=
            static_cast<int> (std::count (s.begin() + static_cast<long> (i), s.begin() + static_cast<long> (to), '\n'));
        i = to;
    };

    // The order of the branches matters: comments must be tried before punctuation, and string
    // prefixes such as R, u8 and L before identifiers, or the prefix would become a name of its
    // own.
    while (i < n)
    {
        const char c = s[i];

        if (c == '\n')
        {
            ++line;
            ++i;
        }
        else if (std::isspace (static_cast<unsigned char> (c)) != 0)
            ++i;
        else if (s.compare (i, 2, "//") == 0)
            i = std::min (s.find ('\n', i), n);
        else if (s.compare (i, 2, "/*") == 0)
            skipTo (std::min (s.find ("*/", i + 2), n - 2) + 2);
        else if (c == '#')
        {
            size_t end = i;

            // A backslash before the line break continues the directive, so a macro of several
            // lines is swallowed whole and its body yields no tokens.
            do
                end = std::min (s.find ('\n', end + 1), n);
            while (end < n && s[end - 1] == '\\');

            const auto directive = s.substr (i, end - i);
            const auto open = directive.find ('"');

            // Takes what stands between the first two quotes: #include "a/B.h" gives a/B.h. An
            // include in angle brackets has no quote and is not recorded.
            if (directive.find ("include") != std::string::npos && open != std::string::npos)
                includes.push_back (directive.substr (open + 1, directive.find ('"', open + 1) - open - 1));

            skipTo (end);
        }
        else if (s.compare (i, 2, "R\"") == 0 || s.compare (i, 4, "u8R\"") == 0)
        {
            const auto quote = s.find ('"', i);
            const auto open = s.find ('(', quote);
            // The closing mark repeats the delimiter between quote and bracket: for R"x(a)x" it is
            // )x", so a plain )" inside the text does not end the literal.
            const auto closing = ")" + s.substr (quote + 1, open - quote - 1) + "\"";
            const auto end = std::min (s.find (closing, open), n);
            // Added before skipTo moves the line on, so the token carries the line where the
            // literal starts. Raw text is stored as it stands, with no escapes resolved.
            add (Kind::text, s.substr (open + 1, end - open - 1));
            skipTo (std::min (end + closing.size(), n));
        }
        else if (c == '"' || s.compare (i, 3, "u8\"") == 0 ||
                 ((c == 'L' || c == 'u' || c == 'U') && i + 1 < n && s[i + 1] == '"'))
        {
            size_t j = s.find ('"', i) + 1;
            std::string text;

            while (j < n && s[j] != '"' && s[j] != '\n')
            {
                if (s[j] == '\\' && j + 1 < n)
                {
                    text += resolveEscape (s[j + 1]);
                    j += 2;
                }
                else
                    text += s[j++];
            }

            add (Kind::text, text);
            i = j + 1;
        }
        else if (c == '\'')
        {
            size_t j = i + 1;

            // A backslash takes the next character with it, so in '\'' the scan goes from the
            // backslash straight to the closing quote. Unlike a string, the stored text keeps its
            // quotes.
            while (j < n && s[j] != '\'' && s[j] != '\n')
                j += s[j] == '\\' ? 2U : 1U;

            add (Kind::character, s.substr (i, j + 1 - i));
            i = j + 1;
        }
        else if (isIdentifierStart (c) || (s.compare (i, 2, "::") == 0 && i + 2 < n && isIdentifierStart (s[i + 2])))
        {
            std::string name;

            // Joins a qualified name into one token, so "juce::String" counts as one identifier
            // everywhere below. A leading "::" is dropped, and the last part is later cut out with
            // rfind (':') + 1, which is 0 for an unqualified name.
            for (;;)
            {
                if (s.compare (i, 2, "::") == 0)
                    i += 2;

                const auto start = i;

                while (i < n && isIdentifierChar (s[i]))
                    ++i;

                name += (name.empty() ? "" : "::") + s.substr (start, i - start);

                // Goes on only if a name or a destructor follows. In "Foo::*" the "::" is left to
                // become punctuation.
                if (!(s.compare (i, 2, "::") == 0 && i + 2 < n && (isIdentifierStart (s[i + 2]) || s[i + 2] == '~')))
                    break;

                if (s[i + 2] == '~')
                {
                    name += "::~";
                    i += 3;
                    const auto destructorStart = i;

                    while (i < n && isIdentifierChar (s[i]))
                        ++i;

                    name += s.substr (destructorStart, i - destructorStart);
                    break;
                }
            }

            add (Kind::identifier, name);
        }
        else if (std::isdigit (static_cast<unsigned char> (c)) != 0)
        {
            const auto start = i;

            while (i < n && (isIdentifierChar (s[i]) || s[i] == '.' || s[i] == '\''))
                ++i;

            add (Kind::number, s.substr (start, i - start));
        }
        else if (s.compare (i, 2, "->") == 0 || s.compare (i, 2, "::") == 0)
        {
            // Kept as a pair so that the ">" of an arrow is not counted as a closing angle bracket
            // by splitList. Other operators fall apart into single characters, so ">>" closes two
            // template lists.
            add (Kind::punctuation, s.substr (i, 2));
            i += 2;
        }
        else
        {
            add (Kind::punctuation, std::string (1, c));
            ++i;
        }
    }
}

// False for an index past the end, which lets callers look ahead without checking the size first.
bool SourceFile::isPunctuation (size_t token, const char* text) const
{
    return token < tokens.size() && tokens[token].kind == Kind::punctuation && tokens[token].text == text;
}

// Counts only brackets of the kind that opens, and ignores the others in between. The index must
// be that of an opening bracket; if it is never closed, the last token is returned.
size_t SourceFile::matching (size_t open) const
{
    const auto& opening = tokens[open].text;
    const std::string closing = opening == "(" ? ")" : opening == "[" ? "]" : "}";
    int depth = 0;

    for (size_t j = open; j < tokens.size(); ++j)
    {
        if (tokens[j].kind != Kind::punctuation)
            continue;

        if (tokens[j].text == opening)
            ++depth;
        else if (tokens[j].text == closing && --depth == 0)
            return j;
    }

    return tokens.size() - 1;
}

// Splits at the commas of the outermost level into half-open token ranges. With angles set, "<"
// and ">" nest too, so "std::map<int, int> m" stays one parameter.
std::vector<SourceFile::Range> SourceFile::splitList (size_t open, bool angles) const
{
    std::vector<Range> parts;
    const auto close = matching (open);
    size_t start = open + 1;
    int depth = 0;

    for (size_t j = open + 1; j < close; ++j)
    {
        const auto& t = tokens[j];

        if (t.kind != Kind::punctuation)
            continue;

        if (t.text == "(" || t.text == "[" || t.text == "{" || (angles && t.text == "<"))
            ++depth;
        else if (t.text == ")" || t.text == "]" || t.text == "}" || (angles && t.text == ">"))
            --depth;
        else if (t.text == "," && depth == 0)
        {
            parts.emplace_back (start, j);
            start = j + 1;
        }
    }

    // "()" gives no range at all, so the number of ranges can serve as the number of arguments.
    if (start < close || !parts.empty())
        parts.emplace_back (start, close);

    return parts;
}

// Starts from each "(" and looks at what follows its ")": only a "{" there, after any trailing
// return type or initialiser list, makes it a function. The scan enters bodies too, so lambdas
// inside functions get entries of their own.
void SourceFile::findFunctions()
{
    for (size_t open = 1; open < tokens.size(); ++open)
    {
        if (!isPunctuation (open, "("))
            continue;

        const auto close = matching (open);
        auto j = close + 1;
        bool overrides = false;

        while (j < tokens.size() && tokens[j].kind == Kind::identifier && qualifiers().count (tokens[j].text) > 0)
            overrides = overrides || tokens[j++].text == "override";

        // Recorded before the check for a body, so a mere declaration marked override counts as
        // well.
        if (overrides)
            overridden.push_back (tokens[open - 1].text.substr (tokens[open - 1].text.rfind (':') + 1));

        if (isPunctuation (j, "->"))
            while (j < tokens.size() && !isPunctuation (j, "{") && !isPunctuation (j, ";"))
                ++j;

        if (isPunctuation (j, ":")) // a constructor's initialiser list
        {
            ++j;

            // Each initialiser is jumped over whole, so its braces are not taken for the body: in
            // ": a{1}, b (2) {" j ends on the last "{".
            while (j + 1 < tokens.size() && tokens[j].kind == Kind::identifier &&
                   (isPunctuation (j + 1, "(") || isPunctuation (j + 1, "{")))
            {
                j = matching (j + 1) + 1;

                if (!isPunctuation (j, ","))
                    break;

                ++j;
            }
        }

        if (!isPunctuation (j, "{"))
            continue;

        Function f;
        const auto& before = tokens[open - 1];

        if (before.kind == Kind::identifier && notCallable().count (before.text) == 0)
        {
            f.name = before.text.substr (before.text.rfind (':') + 1);
            f.begin = open - 1;
        }
        else if (isPunctuation (open - 1, "]")) // a lambda: named when assigned to a name
        {
            size_t k = open - 1;

            // Walks back from "]" to its own "[", counting the brackets nested in the capture
            // list.
            for (int depth = 0; k > 0; --k)
            {
                depth += isPunctuation (k, "]") ? 1 : isPunctuation (k, "[") ? -1 : 0;

                if (depth == 0)
                    break;
            }

            // "auto label = [..] (..) {..}" is called by that name; "sink.status = [..]" through
            // a member, from places the name does not tell
            const bool throughMember = k >= 3 && (isPunctuation (k - 3, ".") || isPunctuation (k - 3, "->"));

            if (k >= 2 && isPunctuation (k - 1, "=") && tokens[k - 2].kind == Kind::identifier && !throughMember)
                f.name = tokens[k - 2].text.substr (tokens[k - 2].text.rfind (':') + 1);

            f.begin = k;
        }
        else
            continue;

        // For "(int a, int b = 2)" the names are a and b and minArgs is 1: at b the "=" moves end
        // away from last, which marks a default. A lone "int" gets an empty name but still counts
        // as required.
        for (const auto& [first, last] : splitList (open, true))
        {
            auto end = last;

            for (auto k = first; k < last; ++k)
                if (isPunctuation (k, "="))
                {
                    end = k;
                    break;
                }

            const bool named = end - first >= 2 && tokens[end - 1].kind == Kind::identifier;
            f.params.push_back (named ? tokens[end - 1].text : std::string());
            f.minArgs += end == last && first < last ? 1 : 0;
        }

        f.end = matching (j);
        functions.push_back (std::move (f));
    }
}

// Goes through the tokens in ascending order, so calls ends up sorted by position; the binary
// search in callAt needs that.
void SourceFile::findCalls()
{
    std::set<size_t> definitionNames;

    for (const auto& f : functions)
        definitionNames.insert (f.begin);

    for (size_t at = 0; at + 1 < tokens.size(); ++at)
    {
        const auto& t = tokens[at];

        if (t.kind != Kind::identifier || !isPunctuation (at + 1, "(") || definitionNames.count (at) > 0)
            continue;

        Call c;
        c.fullName = t.text;
        c.name = t.text.substr (t.text.rfind (':') + 1);

        if (notCallable().count (c.name) > 0)
            continue;

        // "void f (int x);" and "juce::String name (text)" declare; "return f (x)" calls
        if (at > 0 && tokens[at - 1].kind == Kind::identifier && beforeACall().count (tokens[at - 1].text) == 0)
            continue;

        // Angle brackets do not nest here, as "<" in an argument may be a comparison: "f (a < b,
        // c)" has two arguments.
        c.args = splitList (at + 1, false);

        if (std::any_of (c.args.begin(), c.args.end(), [this] (const Range& a) { return declaresParameter (a); }))
            continue; // a declaration: "Window (const juce::String& title);"

        c.at = at;
        c.member = at > 0 && (isPunctuation (at - 1, ".") || isPunctuation (at - 1, "->"));
        calls.push_back (std::move (c));
    }
}

// "const juce::String& title" passes, while a single name such as "title" is too short and "text +
// 1" fails at the "+".
bool SourceFile::declaresParameter (Range arg) const
{
    // a type and a name: identifiers, '&', '*' and template brackets only, a name at the end
    if (arg.second - arg.first < 2 || tokens[arg.first].kind != Kind::identifier ||
        tokens[arg.second - 1].kind != Kind::identifier || tokens[arg.second - 1].text == "this")
        return false;

    for (auto k = arg.first; k < arg.second; ++k)
    {
        const auto& t = tokens[k];

        if (t.kind != Kind::identifier &&
            !(t.kind == Kind::punctuation && (t.text == "&" || t.text == "*" || t.text == "<" || t.text == ">")))
            return false;
    }

    return true;
}

// Slides a window of four tokens over the source: a name, an opener, one string literal and a
// closer. Name and text are stored as a pair, the name without its qualification.
void SourceFile::findConstants()
{
    for (size_t i = 0; i + 3 < tokens.size(); ++i)
    {
        if (tokens[i].kind != Kind::identifier || tokens[i + 2].kind != Kind::text)
            continue;

        const bool assigned = isPunctuation (i + 1, "=") &&
                              (isPunctuation (i + 3, ";") || isPunctuation (i + 3, ",") || isPunctuation (i + 3, "}"));
        const bool braced = isPunctuation (i + 1, "{") && isPunctuation (i + 3, "}");
        const bool constructed = isPunctuation (i + 1, "(") && isPunctuation (i + 3, ")");

        if (!(assigned || braced || constructed))
            continue;

        // only what is declared const: "constexpr const char* x = ..", "const juce::String x (..)"
        bool constant = false;

        // Walks back to the start of the statement. A comma does not stop it, so in "const char *a
        // = "x", *b = "y";" the const counts for b too.
        for (auto k = i; k > 0 && !isPunctuation (k - 1, ";") && !isPunctuation (k - 1, "{") &&
                         !isPunctuation (k - 1, "}") && !isPunctuation (k - 1, ":");
             --k)
            constant = constant || tokens[k - 1].text == "const" || tokens[k - 1].text == "constexpr";

        if (constant)
            constants.emplace_back (tokens[i].text.substr (tokens[i].text.rfind (':') + 1), tokens[i + 2].text);
    }
}

bool SourceFile::declaredBefore (size_t token) const
{
    // a local or a loop variable of the same name in the innermost function, before the token
    const auto enclosingFunctions = enclosing (token);

    if (enclosingFunctions.empty())
        return false;

    // The range starts just after the function's first token, so parameters count as declarations
    // too. Only the innermost function is searched: a local of the function around a lambda is not
    // found from inside the lambda.
    for (auto k = enclosingFunctions.front()->begin + 1; k < token; ++k)
    {
        if (tokens[k].text != tokens[token].text || tokens[k].kind != Kind::identifier)
            continue;

        const auto& before = tokens[k - 1];

        if ((before.kind == Kind::identifier && beforeACall().count (before.text) == 0) || isPunctuation (k - 1, "&") ||
            isPunctuation (k - 1, "*"))
            return true;
    }

    return false;
}

// Rebuilds the text without the original spacing: a blank goes only between two words or numbers,
// so "new Foo (a + b)" becomes "new Foo(a+b)". Literals get their quotes back, but resolved
// escapes stay resolved.
std::string SourceFile::textOf (Range range) const
{
    std::string result;

    for (auto k = range.first; k < range.second; ++k)
    {
        const bool word = tokens[k].kind == Kind::identifier || tokens[k].kind == Kind::number;

        if (word && k > range.first && (tokens[k - 1].kind == Kind::identifier || tokens[k - 1].kind == Kind::number))
            result += ' ';

        result += tokens[k].kind == Kind::text ? "\"" + tokens[k].text + "\"" : tokens[k].text;
    }

    return result;
}

std::vector<const SourceFile::Function*> SourceFile::enclosing (size_t token) const
{
    std::vector<const Function*> found;

    for (const auto& f : functions)
        if (f.begin <= token && token <= f.end)
            found.push_back (&f);

    // Of nested functions the inner one begins later, so sorting by descending begin puts the
    // innermost first, as declaredBefore expects. The pointers lead into this object's own list
    // and are valid only as long as it is.
    std::sort (found.begin(), found.end(), [] (const Function* a, const Function* b) { return a->begin > b->begin; });
    return found;
}

// Expects the index of the call's name, not of its bracket, and gives nullptr if no recorded call
// starts there.
const SourceFile::Call* SourceFile::callAt (size_t token) const
{
    const auto it =
        std::lower_bound (calls.begin(), calls.end(), token, [] (const Call& c, size_t value) { return c.at < value; });
    return it != calls.end() && it->at == token ? &*it : nullptr;
}

// Compares the last part of the name, so "send" also finds "Foo::send (x)". An entry reads like
// "a.cpp:12 send"; membersOnly keeps just the calls made through "." or "->".
std::vector<std::string> SourceFile::placesOfCalls (const std::set<std::string>& names, bool membersOnly) const
{
    std::vector<std::string> found;

    for (const auto& call : calls)
        if ((call.member || !membersOnly) && names.count (call.name) > 0)
            found.push_back (path + ":" + std::to_string (tokens[call.at].line) + " " + call.name);

    return found;
}
