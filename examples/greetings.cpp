// Message tables and a language file of your own: the program's texts have built-in defaults,
// and a language file may replace them. Also readfile and the file names.
//
// usage: greetings [LANGUAGE]   (reads greet.lng from the folder it runs in)
#include <zoheap/except/error.hpp>
#include <zoheap/except/messages.hpp>
#include <zoheap/file/filename.hpp>
#include <zoheap/file/readfile.hpp>
#include <zoheap/otherlib/lngfile.hpp>
#include <zoheap/zoheap/global.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Each table has its set name in the language file and its built-in texts. A format takes a
// translation only when its conversions are exactly these.
zo::message_table<2> greetings("greetings", zo::message_kind::formats,
                               {"Hello, %s!", "%d parts in stock"});
zo::message_table<1> goodbye("goodbye", zo::message_kind::texts, {"Bye."});

} // namespace

int main(int argc, char** argv) {
    const char* language = argc > 1 ? argv[1] : "English";
    try {
        // A file name: the path parsed once; drive C: is the folder the program runs in.
        const zo::filename_t name("greet.lng");
        char path[80];
        std::printf("reading %s\n", name.path_text(0, path, sizeof path - 1, true));

        // readfile: the whole file in one heap block that ends with a NUL.
        char* text = nullptr;
        std::uint16_t length = 0;
        zo::readfile(name, &text, &length);
        const auto first_line = static_cast<int>(std::strcspn(text, "\r\n"));
        std::printf("%u bytes, the first line: %.*s\n", unsigned{length}, first_line, text);
        zo::release_plain(text);

        // The language file becomes the message source; each table is localized when it is
        // first read.
        zo::installed_lng_file texts(&zo::message_source, name, language);
        greetings.localize();
        goodbye.localize();
        std::printf(greetings[0], "Ada");
        std::printf("\n");
        std::printf(greetings[1], 42);
        std::printf("\n%s\n", goodbye[0]);
    } catch (const zo::error& e) {
        std::printf("caught at %s(%d): %s\n", e.file, e.line, e.text());
        return 1;
    }
    return 0;
}
