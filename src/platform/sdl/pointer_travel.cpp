#include "platform/sdl/pointer_travel.h"

namespace {

constexpr std::size_t kRawKept = 16;

// Serials grow by one per request; the difference stays meaningful across a wrap of the counter.
bool NotBefore(unsigned long serial, unsigned long since) { return static_cast<long>(serial - since) >= 0; }

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

POINT Difference(POINT to, POINT from) { return {to.x - from.x, to.y - from.y}; }

} // namespace

void PointerTravel::Warped(unsigned long serial, POINT target) { warps_.push_back({serial, target}); }

void PointerTravel::Raw(int source, unsigned long time, double x, double y) {
  raw_.push_back({source, time, x, y});
  if (raw_.size() > kRawKept)
    raw_.pop_front();
}

void PointerTravel::ForgetDevices() { ownPosition_.clear(); }

bool PointerTravel::Positioned(const PointerEvent &event) const {
  if (event.absoluteDevice)
    return true;
  for (auto raw = raw_.rbegin(); raw != raw_.rend(); ++raw)
    if (raw->source == event.source && raw->time == event.time)
      return raw->x == event.at.x && raw->y == event.at.y;
  return true;
}

POINT PointerTravel::Take(const PointerEvent &event) {
  // Warps the server processed before it made this event: the pointer stood at their target.
  while (!warps_.empty() && NotBefore(event.serial, warps_.front().serial)) {
    pointer_ = warps_.front().target;
    pointerKnown_ = true;
    standsAtWarp_ = true;
    warps_.pop_front();
  }

  if (!Positioned(event)) {
    standsAtWarp_ = standsAtWarp_ && Same(event.at, pointer_);
    const POINT travel = pointerKnown_ ? Difference(event.at, pointer_) : POINT{0, 0};
    pointer_ = event.at;
    pointerKnown_ = true;
    if (event.overWindow)
      ownPosition_[event.source] = event.at;
    else
      ownPosition_.erase(event.source);
    return travel;
  }

  // The pointer reported where a warp put it, and no device has moved it since: the warp's own echo
  // (its crossing and its motion), which no device made. The devices' places stay as they were.
  if (standsAtWarp_ && Same(event.at, pointer_))
    return {0, 0};
  standsAtWarp_ = false;
  pointer_ = event.at;
  pointerKnown_ = true;
  if (!event.overWindow || event.kind == PointerEvent::kLeave) {
    ownPosition_.erase(event.source);
    return {0, 0};
  }
  auto own = ownPosition_.find(event.source);
  if (event.kind == PointerEvent::kEnter || own == ownPosition_.end()) {
    ownPosition_[event.source] = event.at;
    return {0, 0};
  }
  const POINT travel = Difference(event.at, own->second);
  own->second = event.at;
  return travel;
}
