#pragma once
// Small libraries written out as JSON, and a change context with a fixed clock and
// predictable identifiers, shared by the change, edit and store tests.
#include <memory>
#include <string>
#include <string_view>

#include "core/json/value.hpp"
#include "core/library/changes.hpp"

namespace vandrel::library::testing {

inline json::Value parse(std::string_view text) { return json::parse(text); }

// Identifiers "new-1", "new-2", … in the order they are asked for.
inline ChangeContext context(std::string now = "2025-03-01T10:00:00.000Z") {
  auto counter = std::make_shared<int>(0);
  return ChangeContext{std::move(now), [counter] { return "new-" + std::to_string(++*counter); }};
}

// Project P1 "Event" (active, showing checklist C1) with checklist C1 (two sections,
// steps S1..S3), checklist C2, docs D1 and D2 and one file F1; project P2 "Other",
// empty.
inline json::Value two_projects() {
  return parse(R"({
    "projects": [
      {"id": "P1", "name": "Event",
       "checklists": [
         {"id": "C1", "name": "Setup", "description": "", "resources": [],
          "sections": [
            {"id": "X1", "name": "Early", "collapsed": false,
             "tasks": [{"id": "S1", "title": "One", "details": "", "resources": []},
                       {"id": "S2", "title": "Two", "details": "", "resources": []}]},
            {"id": "X2", "name": "Late", "collapsed": false,
             "tasks": [{"id": "S3", "title": "Three", "details": "", "resources": []}]}]},
         {"id": "C2", "name": "Teardown", "description": "", "resources": [],
          "sections": [{"id": "X3", "name": "", "collapsed": false, "tasks": []}]}],
       "docs": [
         {"id": "D1", "name": "Notes", "body": "n", "resources": []},
         {"id": "D2", "name": "Map", "body": "m", "resources": []}],
       "files": [{"id": "F1", "label": "Plan.pdf", "kind": "file", "target": "/home/u/Plan.pdf"}],
       "diagrams": [],
       "runs": [],
       "archive": []},
      {"id": "P2", "name": "Other", "checklists": [], "docs": [], "files": [], "diagrams": [],
       "runs": [], "archive": []}],
    "activeProjectId": "P1",
    "active": {"kind": "checklist", "id": "C1"},
    "archive": []
  })");
}

// A library of `count` projects "p0".."p{count-1}", each with one checklist of a few
// steps; the first is active.
inline json::Value many_projects(int count) {
  std::string text = R"({"projects": [)";
  for (int i = 0; i < count; ++i) {
    std::string id = "p" + std::to_string(i);
    if (i) text += ",";
    text += R"({"id": ")" + id + R"(", "name": "Project )" + std::to_string(i) +
            R"(", "checklists": [{"id": ")" + id + R"(-c", "name": "List", "description": "",
              "resources": [], "sections": [{"id": ")" +
            id + R"(-x", "name": "", "collapsed": false,
              "tasks": [{"id": ")" +
            id + R"(-s1", "title": "First", "details": "Do it.", "resources": []},
                        {"id": ")" +
            id + R"(-s2", "title": "Second", "details": "", "resources": []}]}]}],
              "docs": [], "files": [], "diagrams": [], "runs": [], "archive": []})";
  }
  text += R"(], "activeProjectId": "p0", "active": null, "archive": []})";
  return parse(text);
}

}  // namespace vandrel::library::testing
