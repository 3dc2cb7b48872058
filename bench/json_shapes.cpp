// The JSON document reader (ResultJson::parse) on the costliest shapes a document can take within
// each cap it is read under: a service's reply (HttpClient::maxReplyBytes, 1 MiB) and a result file
// (ResultJson::maxDocumentBytes, 16 MiB). Each shape fills the cap: distinct key names spread over
// small objects in descending order (every new name goes to the front of JUCE's global pool of
// names), keys of a few names in objects at the key limit, empty objects, zeros, arrays nested to
// the depth limit, one long string and one of escapes; and, whatever the cap, the largest document
// of keys the reader takes (every limit reached at once). Each reports the document's bytes,
// whether it was taken (1) or refused (0), and its milliseconds per parse: the reader promises
// well under half a second for any of them.
#include "cloud/HttpClient.h"
#include "devices/results/ResultJson.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
/** Items made by the function, separated by commas inside brackets, until the next would pass the
    cap (the brackets included). */
template <typename MakeItem> std::string filledTo (size_t cap, char open, char close, MakeItem&& makeItem)
{
    std::string text (1, open);

    for (int i = 0;; ++i)
    {
        const auto item = makeItem (i);
        if (text.size() + item.size() + 2 > cap)
            break;
        text += (i > 0 ? "," : "") + item;
    }

    return text + close;
}

/** An object of keysEach keys named "n<number>", counting down from first. */
std::string objectOfNames (int first, int keysEach)
{
    std::string text = "{";
    for (int k = 0; k < keysEach; ++k)
        text += (k > 0 ? ",\"n" : "\"n") + std::to_string (first - k) + "\":0";
    return text + "}";
}

std::string distinctNamesDescending (size_t cap)
{
    constexpr int keysEach = 1000;
    return filledTo (cap, '[', ']', [] (int i) { return objectOfNames (99999999 - i * keysEach, keysEach); });
}

std::string fewNamesInFullObjects (size_t cap)
{
    return filledTo (cap, '[', ']',
                     [] (int) { return objectOfNames (ResultJson::maxObjectKeys, ResultJson::maxObjectKeys); });
}

std::string emptyObjects (size_t cap)
{
    return filledTo (cap, '[', ']', [] (int) { return std::string ("{}"); });
}

std::string zeros (size_t cap)
{
    return filledTo (cap, '[', ']', [] (int) { return std::string ("0"); });
}

std::string nestedArrays (size_t cap)
{
    const auto depth = static_cast<size_t> (ResultJson::maxNestingDepth - 1);
    const auto deep = std::string (depth, '[') + std::string (depth, ']');
    return filledTo (cap, '[', ']', [&] (int) { return deep; });
}

std::string longString (size_t cap)
{
    return "[\"" + std::string (cap - 4, 'x') + "\"]";
}

std::string escapes (size_t cap)
{
    std::string text = "[\"";
    while (text.size() + 6 + 2 <= cap)
        text += "\\u00e9";
    return text + "\"]";
}

/** Every key limit reached at once: maxDocumentKeys keys of maxKeyNames names, descending, in
    objects of maxObjectKeys (some 200 KB, whatever the cap). */
std::string largestTakenKeys (size_t)
{
    std::string text = "[";
    for (int i = 0; i < ResultJson::maxDocumentKeys / ResultJson::maxObjectKeys; ++i)
        text +=
            (i > 0 ? "," : "") + objectOfNames (99999999 - (i * ResultJson::maxObjectKeys) % ResultJson::maxKeyNames,
                                                ResultJson::maxObjectKeys);
    return text + "]";
}

template <std::string (*makeText) (size_t)> void parseShape (benchmark::State& state)
{
    const auto bytes = makeText (static_cast<size_t> (state.range (0)));
    const auto text = juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
    bool taken = false;

    for (auto _ : state)
    {
        juce::var parsed;
        taken = ResultJson::parse (text, parsed).wasOk();
        benchmark::DoNotOptimize (parsed);
    }

    state.counters["document_bytes"] = static_cast<double> (bytes.size());
    state.counters["taken"] = taken ? 1.0 : 0.0;
}

constexpr int64_t replyCap = HttpClient::maxReplyBytes;
constexpr int64_t documentCap = ResultJson::maxDocumentBytes;
} // namespace

BENCHMARK (parseShape<distinctNamesDescending>)->Arg (replyCap)->Arg (documentCap)->Unit (benchmark::kMillisecond);
BENCHMARK (parseShape<fewNamesInFullObjects>)->Arg (replyCap)->Arg (documentCap)->Unit (benchmark::kMillisecond);
BENCHMARK (parseShape<emptyObjects>)->Arg (replyCap)->Arg (documentCap)->Unit (benchmark::kMillisecond);
BENCHMARK (parseShape<zeros>)->Arg (replyCap)->Arg (documentCap)->Unit (benchmark::kMillisecond);
BENCHMARK (parseShape<nestedArrays>)->Arg (replyCap)->Arg (documentCap)->Unit (benchmark::kMillisecond);
BENCHMARK (parseShape<longString>)->Arg (replyCap)->Arg (documentCap)->Unit (benchmark::kMillisecond);
BENCHMARK (parseShape<escapes>)->Arg (replyCap)->Arg (documentCap)->Unit (benchmark::kMillisecond);
BENCHMARK (parseShape<largestTakenKeys>)->Arg (0)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
