#include "http/pages/live_feed.h"

namespace kelunord::http {
namespace {

std::string Event(const std::string& json) { return "event: status\ndata: " + json + "\n\n"; }

}  // namespace

class LiveFeed::Stream : public EventStream {
 public:
  Stream(LiveFeed& feed, uint64_t id) : feed_(feed), id_(id) {}
  ~Stream() override { feed_.Close(id_); }

  void Start(std::function<void()> wake) override {
    std::lock_guard lock(feed_.mutex_);
    feed_.viewers_[id_] = std::move(wake);
  }

  std::optional<std::string> Next() override {
    std::shared_ptr<const Update> u;
    {
      std::lock_guard lock(feed_.mutex_);
      if (feed_.stop_) return std::nullopt;
      u = feed_.latest_;
    }
    // A wake can find nothing new, for example when two wakes were followed by one read. With
    // sent_ at 4, update 5 goes out as its delta, while update 7 goes out in full because 5 and 6
    // were skipped.
    if (!u || u->number == sent_) return std::string();
    // The tape is left out only when this viewer has the one just before.
    std::string piece = sent_ != 0 && u->number == sent_ + 1 ? u->delta : u->full;
    sent_ = u->number;
    return piece;
  }

 private:
  LiveFeed& feed_;
  const uint64_t id_;
  uint64_t sent_ = 0;
};

LiveFeed::LiveFeed(RequestLog& log, std::function<std::string(bool)> build, std::function<std::string()> tapeStamp,
                   Probe probe)
    : log_(log), build_(std::move(build)), tapeStamp_(std::move(tapeStamp)), probe_(std::move(probe)) {
  listener_ = log_.Listen([this] {
    bool watched = false;
    {
      std::lock_guard lock(mutex_);
      dirty_ = true;
      watched = !viewers_.empty();
    }
    if (watched) changed_.notify_one();  // else the feed's thread sleeps on: no viewer, no update
  });
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (...) {
    log_.Unlisten(listener_);  // no destructor runs: the log must not call into a feed that never was
    throw;
  }
}

LiveFeed::~LiveFeed() {
  log_.Unlisten(listener_);
  std::map<uint64_t, std::function<void()>> viewers;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    viewers = viewers_;
  }
  changed_.notify_one();
  if (probe_) probe_(ProbePoint::Stopping);
  thread_.join();
  for (auto& [id, wake] : viewers) wake();  // their streams end
}

std::unique_ptr<EventStream> LiveFeed::Open() {
  std::lock_guard lock(mutex_);
  if (stop_ || viewers_.size() >= kMaxViewers) return nullptr;
  const uint64_t id = nextViewer_++;
  // Nothing was built while nobody watched: the first viewer waits for an
  // update made now rather than get one from before.
  const bool first = viewers_.empty();
  if (first) {
    latest_.reset();
    dirty_ = true;
  }
  viewers_[id] = [] {};
  if (first) changed_.notify_one();
  return std::make_unique<Stream>(*this, id);
}

size_t LiveFeed::Viewers() const {
  std::lock_guard lock(mutex_);
  return viewers_.size();
}

void LiveFeed::Close(uint64_t id) {
  std::lock_guard lock(mutex_);
  viewers_.erase(id);
}

void LiveFeed::Run() {
  std::string lastStamp;
  uint64_t number = 0;
  for (;;) {
    bool shown = false;  // the latest update is still there for viewers
    {
      std::unique_lock lock(mutex_);
      // Past the first update nothing is built while nobody watches: a
      // request costs no page then, and its change waits for a viewer.
      if (number > 0) changed_.wait(lock, [this] { return stop_ || !viewers_.empty(); });
      // A change, or every 2 s a look at the tape alone.
      changed_.wait_for(lock, std::chrono::seconds(2),
                        [&] { return dirty_ || stop_ || (number > 0 && viewers_.empty()); });
      if (stop_) return;
      if (number > 0 && viewers_.empty()) continue;
      dirty_ = false;
      shown = latest_ != nullptr;
    }
    const std::string stamp = tapeStamp_();
    const uint64_t version = log_.Version();  // before building: a change during the build makes another
    if (shown && stamp == lastStamp && version == builtVersion_) continue;
    if (probe_) probe_(ProbePoint::Building);
    auto u = std::make_shared<Update>();
    u->number = ++number;
    u->full = Event(build_(true));
    u->delta = stamp == lastStamp ? Event(build_(false)) : u->full;
    lastStamp = stamp;
    builtVersion_ = version;
    std::map<uint64_t, std::function<void()>> wakes;
    {
      std::lock_guard lock(mutex_);
      latest_ = std::move(u);
      wakes = viewers_;
    }
    for (auto& [id, wake] : wakes) wake();
  }
}

}  // namespace kelunord::http
