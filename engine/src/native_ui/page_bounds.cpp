#include "native_ui/page_bounds.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace eng::detail {

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool oneOf(const std::string& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

bool isVoid(const std::string& name) {
    return oneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
                        "track", "wbr", "keygen", "frame", "basefont", "bgsound", "image"});
}

// Elements the parser re-opens (clones) after something else closed them.
bool isFormatting(const std::string& name) {
    return oneOf(name, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"});
}

// For a start tag that closes an open element of its kind ("<li>one<li>two" are siblings, as are
// table cells): the kinds it closes and the elements that stop the search.
struct Closing {
    std::array<const char*, 3> closes;
    std::array<const char*, 6> stops;
};
bool among(const std::string& name, const auto& names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return n && name == n; });
}
const Closing* closingOf(const std::string& name) {
    static const Closing cell{{"td", "th"}, {"table", "tr"}}, row{{"tr"}, {"table"}},
        section{{"thead", "tbody", "tfoot"}, {"table"}}, item{{"li"}, {"ul", "ol", "table"}},
        term{{"dt", "dd"}, {"dl", "table"}}, option{{"option"}, {"select", "table"}},
        paragraph{{"p"}, {"table", "button", "div", "li", "td", "th"}};
    if (name == "td" || name == "th") return &cell;
    if (name == "tr") return &row;
    if (name == "thead" || name == "tbody" || name == "tfoot") return &section;
    if (name == "li") return &item;
    if (name == "dt" || name == "dd") return &term;
    if (name == "option") return &option;
    if (name == "p") return &paragraph;
    return nullptr;
}

// Start tags before which the parser does not re-open formatting elements (blocks): those come
// back inside them, with the next text.
bool isBlock(const std::string& name) {
    return oneOf(name, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl",
                        "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav", "ol",
                        "p", "section", "summary", "ul", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "listing", "form",
                        "li", "dd", "dt", "table", "hr", "caption", "colgroup", "tbody", "thead", "tfoot", "tr", "td",
                        "th", "html", "head", "body"});
}

// End tags after which the parser forgets the formatting elements opened inside.
bool clearsFormatting(const std::string& name) {
    return oneOf(name, {"td", "th", "caption", "table", "applet", "object", "marquee"});
}

// The adoption agency may build this many elements for one misnested end tag.
constexpr size_t kAdoptionClones = 32;

// A colspan or rowspan the way a lenient integer reader takes it: over the bound when it is
// larger, negative, or not plainly written.
bool spanOverBound(std::string_view value) {
    size_t i = 0;
    while (i < value.size() && space(value[i])) ++i;
    if (i < value.size() && value[i] == '+') ++i;
    if (i < value.size() && value[i] == '-') return true;
    if (value.find('&') != std::string_view::npos) return true;  // digits hidden in character references
    long n = 0;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
        n = n * 10 + (value[i] - '0');
        if (n > PageBounds::kMaxSpan) return true;
    }
    return false;
}

class Scanner {
public:
    explicit Scanner(std::string_view html) : html_(html) {}

    std::optional<std::string> run() {
        size_t i = 0;
        while (i < html_.size()) {
            size_t lt = html_.find('<', i);
            if (lt == std::string_view::npos) lt = html_.size();
            if (lt > i && (!words(html_.substr(i, lt - i)) || !text())) return over_;
            if (lt >= html_.size()) break;
            i = lt + 1;
            if (html_.compare(i, 3, "!--") == 0) {
                size_t end = html_.find("-->", i + 3);
                i = end == std::string_view::npos ? html_.size() : end + 3;
            } else if (i < html_.size() && (html_[i] == '!' || html_[i] == '?')) {
                size_t end = html_.find('>', i);
                i = end == std::string_view::npos ? html_.size() : end + 1;
            } else if (i < html_.size() && html_[i] == '/') {
                if (!tag(i + 1, true, i)) return over_;
            } else if (i < html_.size() && std::isalpha(static_cast<unsigned char>(html_[i]))) {
                if (!tag(i, false, i)) return over_;
            }
        }
        if (selectors_ * elements_ > PageBounds::kMaxStyleMatches)
            return "style rules matched against elements more than " + std::to_string(PageBounds::kMaxStyleMatches) +
                   " times";
        return std::nullopt;
    }

private:
    bool fail(std::string why) {
        over_ = std::move(why);
        return false;
    }

    bool count(size_t elements) {
        elements_ += elements;
        if (elements_ > PageBounds::kMaxElements)
            return fail("more than " + std::to_string(PageBounds::kMaxElements) + " elements");
        return true;
    }

    bool push(const std::string& name) {
        open_.push_back(name);
        if (static_cast<int>(open_.size()) > PageBounds::kMaxDepth)
            return fail("elements nested deeper than " + std::to_string(PageBounds::kMaxDepth));
        int tables = static_cast<int>(std::count(open_.begin(), open_.end(), "table"));
        if (tables > PageBounds::kMaxTableDepth)
            return fail("tables nested deeper than " + std::to_string(PageBounds::kMaxTableDepth));
        return true;
    }

    // Text (and most start tags) makes the parser re-open the formatting elements something else
    // closed: they count again, as new elements on the stack.
    bool reopen() {
        std::vector<std::string> again = std::move(closedFormatting_);
        closedFormatting_.clear();
        if (!count(again.size())) return false;
        for (const auto& name : again)
            if (!push(name)) return false;
        return true;
    }

    bool text() { return closedFormatting_.empty() || reopen(); }

    // The layout keeps every word and every run of blanks as an element of its own.
    bool words(std::string_view run) {
        for (size_t k = 0; k < run.size(); ++k)
            if (k == 0 || space(run[k]) != space(run[k - 1])) ++texts_;
        if (texts_ > PageBounds::kMaxTexts) return fail("more than " + std::to_string(PageBounds::kMaxTexts) + " words");
        return true;
    }

    // Reads a tag from `at` (just after "<" or "</"); `next` gets where scanning goes on.
    bool tag(size_t at, bool isEnd, size_t& next) {
        size_t i = at;
        while (i < html_.size() && !space(html_[i]) && html_[i] != '/' && html_[i] != '>') ++i;
        std::string name = lower(html_.substr(at, i - at));
        size_t attributes = 0;
        bool selfClosing = false;
        while (i < html_.size() && html_[i] != '>') {
            if (space(html_[i]) || html_[i] == '/') {
                selfClosing = html_[i] == '/';
                ++i;
                continue;
            }
            size_t nameStart = i;
            ++i;  // an attribute name may begin with "="
            while (i < html_.size() && !space(html_[i]) && html_[i] != '/' && html_[i] != '>' && html_[i] != '=') ++i;
            std::string attribute = lower(html_.substr(nameStart, i - nameStart));
            selfClosing = false;
            if (++attributes > PageBounds::kMaxAttributesPerTag)
                return fail("more than " + std::to_string(PageBounds::kMaxAttributesPerTag) + " attributes on a tag");
            if (++attributes_ > PageBounds::kMaxAttributes)
                return fail("more than " + std::to_string(PageBounds::kMaxAttributes) + " attributes");
            while (i < html_.size() && space(html_[i])) ++i;
            if (i >= html_.size() || html_[i] != '=') continue;
            ++i;
            while (i < html_.size() && space(html_[i])) ++i;
            std::string_view value;
            if (i < html_.size() && (html_[i] == '"' || html_[i] == '\'')) {
                size_t close = html_.find(html_[i], i + 1);
                if (close == std::string_view::npos) close = html_.size();
                value = html_.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                size_t start = i;
                while (i < html_.size() && !space(html_[i]) && html_[i] != '>') ++i;
                value = html_.substr(start, i - start);
            }
            if ((attribute == "colspan" || attribute == "rowspan") && spanOverBound(value))
                return fail(attribute + " over " + std::to_string(PageBounds::kMaxSpan));
        }
        next = std::min(i + 1, html_.size());
        if (isEnd) return endTag(name);
        return startTag(name, selfClosing, next);
    }

    bool startTag(const std::string& name, bool selfClosing, size_t& next) {
        if ((!isBlock(name) && !text()) || !count(1)) return false;
        if (auto closing = closingOf(name)) {
            for (size_t k = open_.size(); k-- > 0;) {
                if (among(open_[k], closing->stops)) break;
                if (among(open_[k], closing->closes)) {
                    popTo(k, name);
                    break;
                }
            }
        }
        if (isVoid(name) || (selfClosing && foreign_ > 0)) return true;
        if (!push(name)) return false;
        if (name == "svg" || name == "math") ++foreign_;
        // Script and style hold text, not tags (in HTML; inside SVG or MathML they hold elements).
        if (foreign_ == 0 && (name == "script" || name == "style" || name == "textarea" || name == "title")) {
            const size_t startOfText = next;
            std::string closing = "</" + name;
            size_t end = next;
            while (true) {
                end = html_.find("</", end);
                if (end == std::string_view::npos || lower(html_.substr(end, closing.size())) == closing) break;
                end += 2;
            }
            next = end == std::string_view::npos ? html_.size() : end;
            if (name == "style") {
                // Every selector is matched against every element.
                std::string_view sheet = html_.substr(startOfText, next - startOfText);
                selectors_ += static_cast<size_t>(std::count(sheet.begin(), sheet.end(), '{') +
                                                  std::count(sheet.begin(), sheet.end(), ','));
            }
        }
        return true;
    }

    bool endTag(const std::string& name) {
        auto it = std::find(open_.rbegin(), open_.rend(), name);
        if (it == open_.rend()) {
            // A stray end tag of a formatting element still runs the adoption agency.
            return !isFormatting(name) || count(kAdoptionClones);
        }
        bool misnested = it != open_.rbegin();
        popTo(static_cast<size_t>(open_.rend() - it) - 1, name);
        if (misnested && isFormatting(name)) return count(kAdoptionClones);
        return true;
    }

    // Closes the open element at `keep` and everything opened inside it, because of `by`.
    void popTo(size_t keep, const std::string& by) {
        for (size_t k = keep + 1; k < open_.size(); ++k)
            if (isFormatting(open_[k])) closedFormatting_.push_back(open_[k]);
        for (size_t k = keep; k < open_.size(); ++k)
            if (open_[k] == "svg" || open_[k] == "math") --foreign_;
        if (clearsFormatting(open_[keep]) || clearsFormatting(by)) closedFormatting_.clear();
        open_.resize(keep);
    }

    std::string_view html_;
    std::vector<std::string> open_;
    std::vector<std::string> closedFormatting_;
    int foreign_ = 0;
    size_t elements_ = 0, attributes_ = 0, texts_ = 0, selectors_ = 0;
    std::optional<std::string> over_;
};

} // namespace

std::optional<std::string> pageOverBounds(std::string_view html) { return Scanner(html).run(); }

} // namespace eng::detail
