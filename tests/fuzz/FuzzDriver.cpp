// Stands in for libFuzzer where the compiler has none (GCC builds): runs every file of the
// corpus folders given, then -runs=N inputs mutated from them with a fixed seed, so the smoke
// run in ctest is the same on every machine. scripts/fuzz.sh builds the real fuzzers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Run(const std::string& input) { LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size()); }

std::string Mutate(std::string s, std::mt19937& random, const std::vector<std::string>& corpus) {
    static const char* const kTokens[] = {"{", "}", "[", "]", "\"", ",", ":", "1e400", "-1", "4294967297",
                                          "\"template\"", "\"children\"", "null", "\xff", "\\u0000", "0"};
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = s.empty() ? 0 : random() % (s.size() + 1);
        switch (random() % 5) {
            case 0: if (!s.empty() && at < s.size()) s[at] = static_cast<char>(s[at] ^ (1 << (random() % 8))); break;
            case 1: s.insert(at, kTokens[random() % std::size(kTokens)]); break;
            case 2: if (at < s.size()) s.erase(at, 1 + random() % 16); break;
            case 3: s.resize(at); break;
            default: {
                const std::string& other = corpus[random() % corpus.size()];
                const std::size_t from = other.empty() ? 0 : random() % other.size();
                s.insert(at, other.substr(from, 1 + random() % 64));
            }
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 0;
    std::vector<std::string> corpus;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-runs=", 0) == 0) { runs = std::strtol(arg.c_str() + 6, nullptr, 10); continue; }
        if (arg[0] == '-') continue;  // other libFuzzer flags mean nothing here
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) files.push_back(entry.path());
        } else {
            files.push_back(arg);
        }
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            Run(corpus.back());
        }
    }
    if (corpus.empty()) corpus.emplace_back();
    std::mt19937 random(20241225);
    for (long r = 0; r < runs; ++r) Run(Mutate(corpus[random() % corpus.size()], random, corpus));
    std::printf("fuzz driver: %zu corpus inputs, %ld mutated runs, no fault\n", corpus.size(), runs);
    return 0;
}
