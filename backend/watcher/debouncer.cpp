/*
 * Reduces a stream of raw changes to fewer events per path and releases them once a path is quiet.
 * add() files a change in its path's queue, drops repeats and joins the halves of a rename through
 * unpaired_, which maps a cookie to the path of the waiting first half. take() empties the queues
 * that are due, keeps pending_ and unpaired_ in step with them and restores one order across paths
 * by seq. Nothing here locks, so calls must not overlap.
 */
#include "watcher/debouncer.h"

#include <algorithm>

namespace orvo {
namespace {

// Events since the path last stopped existing under its name.
template <typename It, typename F>
bool any_since_gone(It rbegin, It rend, F pred) {
  // Walks from the newest event back, so the latest removal or rename ends the search: after
  // Modify, Remove a further Modify finds nothing and is recorded again.
  for (It it = rbegin; it != rend; ++it) {
    const ChangeKind k = it->event.kind;
    if (k == ChangeKind::Remove || k == ChangeKind::ModifyName) return false;
    if (pred(k)) return true;
  }
  return false;
}

}  // namespace

void Debouncer::push(Queue& q, ChangeKind kind, std::vector<std::string> paths, std::uint64_t seq,
                     std::uint32_t cookie) {
  q.events.push_back(Pending{seq, ChangeEvent{kind, std::move(paths)}, cookie});
  ++pending_;
}

void Debouncer::add(const RawChange& change, Clock::time_point now) {
  const std::uint64_t seq = ++seq_;
  Queue& q = queues_[change.path];
  // Set even when the change is dropped below as a repeat, so a file written continually does not
  // count as quiet.
  q.last = now;
  auto& ev = q.events;
  switch (change.kind) {
    case RawChange::Kind::Create:
      // Only the newest event matters here: Create, Remove, Create keeps all three.
      if (!ev.empty() && ev.back().event.kind == ChangeKind::Create) return;
      push(q, ChangeKind::Create, {change.path}, seq);
      return;
    case RawChange::Kind::Modify:
      // Repeated modifications count once; modifications after a creation are the creation.
      if (any_since_gone(ev.rbegin(), ev.rend(), [](ChangeKind k) {
            return k == ChangeKind::Create || k == ChangeKind::Modify;
          })) {
        return;
      }
      push(q, ChangeKind::Modify, {change.path}, seq);
      return;
    case RawChange::Kind::Metadata:
    case RawChange::Kind::Access: {
      const ChangeKind kind = change.kind == RawChange::Kind::Metadata ? ChangeKind::ModifyMetadata
                                                                       : ChangeKind::Access;
      // Only an earlier event of the same kind absorbs this one; a creation does not.
      if (any_since_gone(ev.rbegin(), ev.rend(), [kind](ChangeKind k) { return k == kind; })) {
        return;
      }
      push(q, kind, {change.path}, seq);
      return;
    }
    case RawChange::Kind::Remove:
      if (!ev.empty() && ev.back().event.kind == ChangeKind::Remove) return;
      push(q, ChangeKind::Remove, {change.path}, seq);
      return;
    case RawChange::Kind::RenameFrom:
      push(q, ChangeKind::ModifyName, {change.path}, seq, change.cookie);
      if (change.cookie != 0) unpaired_[change.cookie] = Unpaired{change.path};
      return;
    case RawChange::Kind::RenameTo: {
      // Cookie 0 means there is nothing to match by, so the second half ends up as a one-path
      // rename.
      const auto it = change.cookie != 0 ? unpaired_.find(change.cookie) : unpaired_.end();
      if (it != unpaired_.end()) {
        const std::string from = it->second.path;
        unpaired_.erase(it);
        const auto qf = queues_.find(from);
        if (qf != queues_.end()) {
          auto& fe = qf->second.events;
          const auto half = std::find_if(fe.begin(), fe.end(), [&](const Pending& p) {
            return p.cookie == change.cookie && p.event.kind == ChangeKind::ModifyName;
          });
          if (half != fe.end()) {
            // The pair takes the place of its first half and lives on under the new path.
            const std::uint64_t first_seq = half->seq;
            fe.erase(half);
            --pending_;
            if (fe.empty() && &qf->second != &q) queues_.erase(qf);
            Queue& target = queues_[change.path];
            target.last = now;
            // If a becomes b as changes 1 and 2, b's queue gets {a, b} with seq 1. Events already
            // queued for b may have higher numbers, so a queue is not always in seq order.
            push(target, ChangeKind::ModifyName, {from, change.path}, first_seq);
            return;
          }
        }
      }
      push(q, ChangeKind::ModifyName, {change.path}, seq);
      return;
    }
  }
}

std::vector<std::string> Debouncer::expire_unpaired() {
  std::vector<std::string> expired;
  for (auto it = unpaired_.begin(); it != unpaired_.end();) {
    if (it->second.aged) {
      expired.push_back(it->second.path);
      // The half stays pending, now as a plain one-path rename.
      const auto qf = queues_.find(it->second.path);
      if (qf != queues_.end()) {
        for (Pending& p : qf->second.events) {
          // Without this, a later rename reusing the cookie could match this old half.
          if (p.cookie == it->first) p.cookie = 0;
        }
      }
      it = unpaired_.erase(it);
    } else {
      it->second.aged = true;
      ++it;
    }
  }
  return expired;
}

std::vector<ChangeEvent> Debouncer::take(bool all, Clock::time_point now) {
  std::vector<Pending> out;
  for (auto it = queues_.begin(); it != queues_.end();) {
    // With a timeout of 200 ms and a last change at 1000 ms, the path stays at 1199 and goes at
    // 1200.
    if (all || now - it->second.last >= timeout_) {
      for (Pending& p : it->second.events) {
        // The first half is leaving unpaired, so its cookie goes too; a second half arriving later
        // becomes a one-path rename.
        if (p.cookie != 0) unpaired_.erase(p.cookie);
        out.push_back(std::move(p));
      }
      it = queues_.erase(it);
    } else {
      ++it;
    }
  }
  pending_ -= out.size();
  // The map yields paths in no useful order. Sequence numbers are unique, as a pair reuses the
  // number of the half it replaced.
  std::sort(out.begin(), out.end(),
            [](const Pending& a, const Pending& b) { return a.seq < b.seq; });
  std::vector<ChangeEvent> events;
  events.reserve(out.size());
  for (Pending& p : out) events.push_back(std::move(p.event));
  return events;
}

std::vector<ChangeEvent> Debouncer::take_quiet(Clock::time_point now) { return take(false, now); }
std::vector<ChangeEvent> Debouncer::take_all() { return take(true, Clock::time_point{}); }

}  // namespace orvo
