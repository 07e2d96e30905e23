// Makes the benchmarks' novel: make_novel OUTDIR [WORDS] [--short-lines]
// writes OUTDIR/novel.txt and OUTDIR/novel.odt (1,000,000 words by default;
// --short-lines: one line of 10 words per sentence).
#include "novel.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args;
    NovelShape shape;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--short-lines") shape.short_lines = true;
        else args.push_back(a);
    }
    if (args.empty() || args.size() > 2 || (args.size() == 2 && std::atol(args[1].c_str()) <= 0)) {
        std::fprintf(stderr, "usage: make_novel OUTDIR [WORDS] [--short-lines]\n");
        return 2;
    }
    if (args.size() == 2) shape.words = std::atol(args[1].c_str());
    try {
        long paragraphs = write_novel(args[0], shape);
        std::printf("%ld paragraphs, %ld words: %s/novel.txt, %s/novel.odt\n", paragraphs, shape.words,
                    args[0].c_str(), args[0].c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_novel: %s\n", e.what());
        return 1;
    }
    return 0;
}
