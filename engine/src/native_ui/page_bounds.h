#pragma once
// The bounds a web page must keep before it is parsed and laid out. Pages come from third parties:
// without bounds, a few hundred bytes of nested tables, a huge colspan or thousands of attributes
// on one tag hold the event thread for seconds or exhaust memory. The scan reads the page the way
// the HTML parser tokenises it, and errs on the side of counting more than the parser will build.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace eng::detail {

struct PageBounds {
    static constexpr int kMaxDepth = 96;             // open elements at once
    static constexpr int kMaxTableDepth = 4;         // tables inside tables (each level lays its cells out again)
    static constexpr size_t kMaxElements = 12000;    // elements the page may build
    static constexpr size_t kMaxTexts = 30000;       // words and runs of blanks
    static constexpr size_t kMaxAttributesPerTag = 64;
    static constexpr size_t kMaxAttributes = 60000;  // on the whole page
    static constexpr long kMaxSpan = 100;            // colspan and rowspan
    static constexpr size_t kMaxStyleMatches = 500000;   // selectors of the page's style sheets x elements
};

// Why the page is over a bound; nothing when it keeps them all.
std::optional<std::string> pageOverBounds(std::string_view html);

} // namespace eng::detail
