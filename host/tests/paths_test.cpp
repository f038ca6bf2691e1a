/*
 * Checks the path helpers first as plain functions and then through the paths.* operations, which
 * both window groups may call. Joining collapses separators and resolves "..", and splitting gives
 * a parent and a last component where they exist. Bad arguments fail with fixed messages.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "host/bridge/bridge.hpp"
#include "host/services/paths.hpp"
#include "host/tests/host_fixture.hpp"
#include "host/tests/service_call.hpp"

using namespace vandrel::host;

// Extra separators are merged, empty parts are skipped, ".." goes up one level, a lone "/" stays
// as it is, and no parts give empty text.
TEST(PathTexts, JoinParentAndBaseName) {
  struct Join {
    QStringList parts;
    QString joined;
  } joins[] = {
      {{"/data", "images", "a.png"}, "/data/images/a.png"},
      {{"/data/", "/images/", "a.png"}, "/data/images/a.png"},
      {{"/data", "", "a.png"}, "/data/a.png"},
      {{"/data/x", "..", "y"}, "/data/y"},
      {{"/data", "my file #1 \u00e9.txt"}, "/data/my file #1 \u00e9.txt"},
      {{"/"}, "/"},
      {{}, ""},
  };
  for (const Join& j : joins)
    EXPECT_EQ(join_paths(j.parts), j.joined) << j.parts.join('|').toStdString();

  // A trailing or doubled separator is ignored; "/" and empty text have neither a parent nor a
  // base, and a bare name has a base but no parent.
  struct Split {
    QString path;
    std::optional<QString> parent, base;
  } splits[] = {
      {"/a/b/c.txt", "/a/b", "c.txt"},
      {"/a/b/", "/a", "b"},
      {"/a//b", "/a", "b"},
      {"/a", "/", "a"},
      {"/", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"name.txt", std::nullopt, "name.txt"},
  };
  for (const Split& s : splits) {
    EXPECT_EQ(parent_path(s.path), s.parent) << s.path.toStdString();
    EXPECT_EQ(base_name(s.path), s.base) << s.path.toStdString();
  }
}

// The data folder and the joins must match for "main" and for a pop-out alike.
TEST_F(HostFixture, PathOperationsAnswerBothWindowGroups) {
  for (const char* label : {"main", "popout-1"}) {
    Bridge bridge(host(), QString::fromLatin1(label));
    EXPECT_EQ(call_op(bridge, "paths.dataDir").value.toString(), dataDir()) << label;
    EXPECT_EQ(call_op(bridge, "paths.join", QJsonObject{{"parts", QJsonArray{dataDir(), "images"}}})
                  .value.toString(),
              dataDir() + "/images")
        << label;
    EXPECT_EQ(call_op(bridge, "paths.parent", QJsonObject{{"path", "/x/y"}}).value.toString(),
              "/x");
    EXPECT_EQ(call_op(bridge, "paths.baseName", QJsonObject{{"path", "/x/y"}}).value.toString(),
              "y");
  }

  Bridge main(host(), QStringLiteral("main"));
  // Each failure carries its own message: a missing list, a part that is not text, the root asked
  // for a parent or a last component, and a missing path.
  struct Case {
    const char* op;
    QJsonObject args;
    QString message;
  } failures[] = {
      {"paths.join", {}, "paths.join needs a list of parts"},
      {"paths.join", {{"parts", QJsonArray{"/a", 3}}}, "Every part of a path must be a text"},
      {"paths.parent", {{"path", "/"}}, "The path / has no parent"},
      {"paths.baseName", {{"path", "/"}}, "The path / has no last component"},
      {"paths.parent", {}, "The argument \u201Cpath\u201D must be a non-empty text"},
  };
  for (const Case& c : failures) {
    const CallResult r = call_op(main, QString::fromLatin1(c.op), c.args);
    EXPECT_FALSE(r.ok) << c.op;
    EXPECT_EQ(r.message, c.message) << c.op;
  }
}
