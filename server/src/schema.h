#pragma once
// The schema, in the two dialects. Same tables, same columns, same constraints.
#include <string>
#include <vector>

namespace br {

constexpr int kSchemaVersion = 1;

std::vector<std::string> sqliteSchema();
std::vector<std::string> postgresSchema();

} // namespace br
