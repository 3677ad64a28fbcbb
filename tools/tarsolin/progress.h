/*
 * progress.h - progress on standard error for long work, and only when
 * standard error is a terminal: nothing appears during the first second,
 * and the line is erased when the work ends.
 */
#ifndef TARSOLIN_TOOL_PROGRESS_H
#define TARSOLIN_TOOL_PROGRESS_H

#include <chrono>
#include <functional>
#include <string>

namespace tool {

// Counted work: "sweep: 45% (4500 of 10001 points)".
class Progress {
  public:
    Progress(std::string what, unsigned long long total);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void Update(unsigned long long done)
    {
        if (enabled_ && (done & 255) == 0)
            Show(done);
    }

  private:
    void Show(unsigned long long done);

    std::string what_;
    unsigned long long total_;
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

// Runs one call that cannot report its own progress (a conversion inside
// the library) on a worker thread; while it runs, the elapsed time is
// shown once a second has passed.  Returns the call's result.
int RunShowingTime(const std::string &what, const std::function<int()> &work);

} // namespace tool

#endif
