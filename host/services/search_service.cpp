// Search over the whole library for the quick switcher. The index is built on a worker
// thread when the first query comes (the switcher asks as soon as it opens), not at the
// load: building it reads every project, which a start otherwise leaves unread. Until
// then a change the library service reports only replaces the library the build will
// read; after it, each change brings the index up to date on the worker (only the
// records that changed are read again). Queries run on the same thread, after the
// updates before them, so an answer never misses a change the page has already made.
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "core/json/value.hpp"
#include "core/search/index.hpp"
#include "host/app/host.hpp"
#include "host/services/library_service.hpp"
#include "host/services/off_thread.hpp"
#include "host/services/services.hpp"

namespace vandrel::host {
namespace {

// What the worker shares with the main thread: the latest library to index.
struct SearchState {
  std::mutex m;
  std::optional<json::Value> latest;  // set on the main thread, taken by the worker
  search::Index index;                // the worker's alone
  bool built = false;                 // the worker's alone
  bool asked = false;   // a query has come: changes are indexed as they come from now on
  bool queued = false;  // an update job is waiting for the worker
};

void catch_up(SearchState& s) {
  std::optional<json::Value> next;
  {
    std::lock_guard lock(s.m);
    next.swap(s.latest);
    s.queued = false;
  }
  if (!next) return;
  if (!s.built) {
    s.index.build(*next);
    s.built = true;
  } else {
    s.index.update(*next);
  }
}

}  // namespace

void register_search_service(Host& host) {
  auto* library = host.findChild<LibraryService*>();
  auto* worker = new OffThread(&host, 1);
  auto state = std::make_shared<SearchState>();

  auto changed = [library, worker, state] {
    if (!library->library()) return;
    {
      std::lock_guard lock(state->m);
      state->latest = *library->library();
      if (!state->asked) return;  // the first query's job builds from the newest value
      if (state->queued) return;  // the waiting job takes the newest value
      state->queued = true;
    }
    worker->run([state] { catch_up(*state); }, [] {});
  };
  if (library) {
    QObject::connect(library, &LibraryService::libraryChanged, worker, changed);
    if (library->library()) changed();
  }

  // {query, limit?} → [{projectId, projectName, kind, itemId, itemName, stepId?,
  // sectionId?, field, heading?, snippet, ranges: [[start, end]], updatedAt?}], best first.
  host.operations().add(
      QStringLiteral("search.query"), Who::Main,
      [worker, state](const CallContext&, const QJsonValue& args, Reply reply) {
        const QJsonValue q = args[QLatin1String("query")];
        if (!q.isString()) return reply.fail(QStringLiteral("search.query needs a query text"));
        const int limit = std::clamp(args[QLatin1String("limit")].toInt(50), 1, 500);
        const std::string text = q.toString().toStdString();
        {
          std::lock_guard lock(state->m);
          state->asked = true;
        }
        worker->run(
            [state, text, limit] {
              catch_up(*state);
              std::string out = "[";
              for (const search::Result& r :
                   state->index.query(text, {.limit = static_cast<std::size_t>(limit)})) {
                if (out.size() > 1) out += ',';
                json::write_to(out, search::to_full_json(r));
              }
              out += ']';
              return out;
            },
            [reply](std::string out) mutable { reply.okJson(QByteArray::fromStdString(out)); });
      });
}

}  // namespace vandrel::host
