/*
 * Reads typed values out of text result cells, and picks the database backend from the URL's
 * prefix.
 */
#include "store.h"

#include <charconv>

#include "pg_store.h"
#include "sqlite_store.h"

namespace br {

int64_t Rows::i(size_t r, size_t c) const {
    const auto& cell = rows_.at(r).at(c);
    // NULL reads as 0, so a caller that must tell the two apart asks null() first.
    if (!cell) return 0;
    int64_t v = 0;
    auto res = std::from_chars(cell->data(), cell->data() + cell->size(), v);
    if (res.ec != std::errc()) throw std::runtime_error("not an integer column");
    return v;
}

const std::string& Rows::s(size_t r, size_t c) const {
    // Static because a reference to it is returned and has to outlive the call.
    static const std::string empty;
    const auto& cell = rows_.at(r).at(c);
    return cell ? *cell : empty;
}

std::unique_ptr<Store> openStore(const std::string& url, const StoreOptions& options) {
    // The backend gets the bare path: "sqlite:a.db" becomes "a.db".
    if (url.rfind("sqlite:", 0) == 0) return std::make_unique<SqliteStore>(url.substr(7), options);
    if (url.rfind("postgresql:", 0) == 0 || url.rfind("postgres:", 0) == 0)
        return std::make_unique<PgStore>(url, options);
    throw std::runtime_error("unknown database URL (expected sqlite:PATH or postgresql://...)");
}

} // namespace br
