// qnutil::CancelStopHandlerImpl, the process-wide cancel and stop state, and
// qnutil::CancelStopHandler, the front end of one run that forwards to it while enabled.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "tvutil_export.h"

namespace qnutil {

// The word behind a cancel address: a 32-bit int that is only ever read and written through
// this atomic object (non-zero: cancelled). Pollers load it relaxed: it publishes nothing else.
using CancelFlag = std::atomic<std::int32_t>;
static_assert(sizeof(CancelFlag) == 4 && CancelFlag::is_always_lock_free,
              "the cancel flag is handed out as the address of a lock-free 32-bit int");

// The cancel flag and stop level that all runs of the process share. Every word is an atomic
// 32-bit int, so the computing threads may poll it while the thread of the user's request
// writes it; the address from adrCancel stays valid for the object's life. Nothing throws.
class TVUTIL_API CancelStopHandlerImpl {
public:
    CancelStopHandlerImpl() = default;
    CancelStopHandlerImpl(const CancelStopHandlerImpl& other);
    CancelStopHandlerImpl& operator=(const CancelStopHandlerImpl& other);
    virtual ~CancelStopHandlerImpl();

    // Records a stop at level (levels count nested logs from 0, the outermost).
    virtual void stop(int level);
    // A stop is pending at level or at a deeper level number: it reaches level and every
    // level outside it.
    virtual bool isStopped(int level) const;
    // Sets the cancel flag and withdraws a pending stop; the cancel stays until clear.
    virtual void cancel();
    virtual bool isCancelled() const;
    virtual CancelFlag* adrCancel();
    // Address of a word that is never written (always 0), for runs that cannot be cancelled.
    virtual CancelFlag* adrNoCancel();
    // Back to the initial state (no cancel, no stop, level -1); the argument is for subclasses.
    virtual void clear(bool arg);
    // Does nothing here; for subclasses.
    virtual void setCheckCount(int count);

private:
    CancelFlag cancelFlag_{0};
    CancelFlag noCancelFlag_{0};
    std::atomic<std::int32_t> stopLevel_{-1};
    // Stored after stopLevel_ with release, loaded before it with acquire.
    std::atomic<std::int32_t> stopped_{0};
};

// The front end that each run store embeds: it forwards to the registered process-wide
// handler only while enabled (active(true, ...)), and otherwise changes nothing and answers
// false. Each call looks the registered handler up anew, so a replacement takes effect at
// once. Copies copy the enabled flag. Nothing throws.
class TVUTIL_API CancelStopHandler {
public:
    CancelStopHandler() = default;
    CancelStopHandler(const CancelStopHandler& other);
    CancelStopHandler& operator=(const CancelStopHandler& other);
    ~CancelStopHandler() = default;

    // The registered handler (set to a fresh CancelStopHandlerImpl when tvutil is loaded).
    // The reference itself is not synchronised with registerCancelStopHandler.
    static std::shared_ptr<CancelStopHandlerImpl>& getCancelStopHandler();
    // Makes handler the process-wide one (for outside libraries); safe against concurrent
    // queries through front ends. Addresses handed out by the previous handler stay valid
    // only while someone still holds it.
    static void registerCancelStopHandler(std::shared_ptr<CancelStopHandlerImpl>& handler);
    // The registered handler, copied under the registration lock (empty once tvutil unloads).
    static std::shared_ptr<CancelStopHandlerImpl> current();

    // enabled = on; when on, also clear(clearArg) on the registered handler, which clears
    // the state of every run of the process.
    void active(bool on, bool clearArg);
    void cancel();
    void stop(int level);
    bool isCancelled() const;
    bool isStopped(int level) const;
    // The registered handler's cancel flag when enabled, else its never-written word.
    CancelFlag* adrCancel();

private:
    static std::shared_ptr<CancelStopHandlerImpl> cancelStopHandler;
    std::atomic<bool> enabled_{false};
};

}  // namespace qnutil
