#include "maintenance/kest_thread.h"

#include <algorithm>

namespace scanvale {

// The post callback is made only when both a dispatcher and afterEnd are given; otherwise the
// coordinator runs with none.
CKestThread::CKestThread(std::function<void()> coordinator, Dispatcher* dispatcher,
                         std::function<void()> afterEnd) {
  std::function<void()> post;
  if (dispatcher && afterEnd)
    post = [dispatcher, afterEnd = std::move(afterEnd)] { dispatcher->Post(afterEnd); };
  m_hThread.Start(std::move(coordinator), std::move(post));
}

CoordinatorSet::~CoordinatorSet() {
  // Cancel is raised before clearing so that destroying each coordinator joins a thread that is
  // already giving up.
  cancel_.Raise();
  coordinators_.clear();
}

void CoordinatorSet::Start(std::function<void()> coordinator, Dispatcher* dispatcher,
                           std::function<void()> afterEnd) {
  // Ended coordinators are freed first, so the list grows only with ones that are still running.
  Reap();
  coordinators_.push_back(
      std::make_unique<CKestThread>(std::move(coordinator), dispatcher, std::move(afterEnd)));
}

void CoordinatorSet::Reap() {
  std::erase_if(coordinators_, [](const std::unique_ptr<CKestThread>& c) { return c->Done(); });
}

std::size_t CoordinatorSet::Count() const { return coordinators_.size(); }

std::size_t CoordinatorSet::Running() const {
  return static_cast<std::size_t>(std::count_if(
      coordinators_.begin(), coordinators_.end(),
      [](const std::unique_ptr<CKestThread>& c) { return !c->Done(); }));
}

}  // namespace scanvale
