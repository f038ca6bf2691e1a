#pragma once
// The two message forms through which the library changes.
//
// Operation messages: `{ "op": "toggleTasks", "projectId": …, … }`, one per provider
// operation, applied by the main window's library service to the whole library.
//
// Edit actions: `{ "type": "toggleTasks", "projectId": …, … }`, the changes a pop-out
// window asks for, which the main window performs on the library (apply_edit gives the
// same rule for one project on its own).
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"
#include "core/library/changes.hpp"

namespace vandrel::library {

// The operation names apply_operation understands, in a stable order.
const std::vector<std::string>& operation_names();
// The edit action types apply_edit understands.
const std::vector<std::string>& edit_types();

// Applies one operation message to the library. An unknown op, or arguments that are
// missing or of the wrong type, give an error that names the op and the argument; the
// library is then unchanged.
std::expected<json::Value, std::string> apply_operation(const json::Value& library,
                                                        const json::Value& message,
                                                        const ChangeContext& ctx);

// Applies one edit action to a pop-out's copy of a project. An action for another
// project leaves the project as it is.
std::expected<json::Value, std::string> apply_edit(const json::Value& project,
                                                   const json::Value& edit,
                                                   const ChangeContext& ctx);

// Performs an edit action on the whole library, as the main window does.
std::expected<json::Value, std::string> apply_edit_to_library(const json::Value& library,
                                                              const json::Value& edit,
                                                              const ChangeContext& ctx);

}  // namespace vandrel::library
