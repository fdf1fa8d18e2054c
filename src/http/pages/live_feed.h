#pragma once
// The live status page's updates: one thread builds each update once, when
// the request log changes (a request, a refusal, Start or Stop) while someone
// watches, and every viewer's event stream sends the newest one; a viewer
// that falls behind skips to it. With nobody watching the changes only mark
// the feed stale, and the first viewer gets an update built then. Viewers are
// bounded, so they cannot take what POS clients need.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "http/pages/event_stream.h"
#include "http/pages/request_log.h"

namespace kelunord::http {

inline constexpr size_t kMaxViewers = 128;

class LiveFeed {
 public:
  // Where the feed's thread and its end meet; tests hold an update's build
  // there while the feed is being destroyed.
  enum class ProbePoint {
    Building,  // on the feed's thread, before an update is built
    Stopping,  // on the destroying thread, once the stop is asked, before the join
  };
  using Probe = std::function<void(ProbePoint)>;

  // build(withTape): one update (LiveJson); withTape false leaves the tape out.
  // tapeStamp(): something that changes when the tape does. probe: tests only.
  LiveFeed(RequestLog& log, std::function<std::string(bool withTape)> build, std::function<std::string()> tapeStamp,
           Probe probe = {});
  ~LiveFeed();
  LiveFeed(const LiveFeed&) = delete;
  LiveFeed& operator=(const LiveFeed&) = delete;

  // A viewer's stream; nullptr when kMaxViewers are watching already.
  std::unique_ptr<EventStream> Open();
  size_t Viewers() const;

 private:
  class Stream;
  struct Update {
    uint64_t number = 0;
    std::string full;   // "event: status" with the tape
    std::string delta;  // the same without the tape when it did not change since the update before
  };
  void Run();
  void Close(uint64_t id);

  RequestLog& log_;
  std::function<std::string(bool)> build_;
  std::function<std::string()> tapeStamp_;
  const Probe probe_;
  uint64_t listener_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool dirty_ = true;
  bool stop_ = false;
  std::shared_ptr<const Update> latest_;
  std::map<uint64_t, std::function<void()>> viewers_;  // their wakes
  uint64_t nextViewer_ = 1;
  uint64_t builtVersion_ = 0;  // the log's version the latest update shows; Run's only
  std::thread thread_;
};

}  // namespace kelunord::http
