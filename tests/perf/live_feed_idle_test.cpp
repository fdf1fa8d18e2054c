// The live page's feed while nobody watches: the requests must cost no
// update, and the first viewer after them must get one that shows them all,
// not one kept from before.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/pages/live_feed.h"

namespace kelunord::http {
namespace {

// The updates the feed built (the requests each showed), and a wait for them.
class Builds {
 public:
  std::string Build(const RequestLog& log, bool withTape) {
    const uint64_t shown = log.Counts().http;
    std::lock_guard lock(mutex_);
    if (withTape) seen_.push_back(shown);  // an update's whole form: one per update
    changed_.notify_all();
    return "{\"http\":" + std::to_string(shown) + "}";
  }
  void WaitFor(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return seen_.size() >= count; });
  }
  std::vector<uint64_t> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint64_t> seen_;
};

// A viewer's next piece, waited for through its wake (which may come after
// the viewer went, so what it touches is shared).
class Viewer {
 public:
  explicit Viewer(LiveFeed& feed) : stream_(feed.Open()) {
    stream_->Start([w = wakes_] {
      std::lock_guard lock(w->mutex);
      ++w->count;
      w->changed.notify_all();
    });
  }
  std::string NextPiece() {
    for (;;) {
      int seen = 0;
      {
        std::lock_guard lock(wakes_->mutex);
        seen = wakes_->count;
      }
      std::string piece = stream_->Next().value_or("(ended)");
      if (!piece.empty()) return piece;
      std::unique_lock lock(wakes_->mutex);
      wakes_->changed.wait(lock, [&] { return wakes_->count != seen; });
    }
  }

 private:
  struct Wakes {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
  };
  std::shared_ptr<Wakes> wakes_ = std::make_shared<Wakes>();
  std::unique_ptr<EventStream> stream_;
};

void AddRequest(RequestLog& log) {
  log.Add({std::chrono::system_clock::now(), bridge::Transport::Http, 45, "Kelunord_FI_LeituraX", 1, true, 1.0});
}

TEST(LiveFeedIdle, RequestsWithNobodyWatchingBuildNothingAndTheNextViewerSeesThemAll) {
  RequestLog log;
  Builds builds;
  LiveFeed feed(log, [&](bool withTape) { return builds.Build(log, withTape); }, [] { return std::string("tape"); });
  builds.WaitFor(1);  // the feed's first update, made at its start
  for (int i = 0; i < 40; ++i) {
    AddRequest(log);
    std::this_thread::yield();  // the feed's thread had its chance to build each
  }
  {
    Viewer viewer(feed);
    EXPECT_EQ(viewer.NextPiece(), "event: status\ndata: {\"http\":40}\n\n");
    EXPECT_EQ(builds.Seen(), (std::vector<uint64_t>{0, 40}));
    AddRequest(log);  // watched: built at once
    EXPECT_EQ(viewer.NextPiece(), "event: status\ndata: {\"http\":41}\n\n");
  }
  // The viewer left; a later one gets neither the update it saw nor a stale tape.
  AddRequest(log);
  Viewer later(feed);
  EXPECT_EQ(later.NextPiece(), "event: status\ndata: {\"http\":42}\n\n");
}

}  // namespace
}  // namespace kelunord::http
