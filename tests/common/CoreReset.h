#pragma once
// The shared state below the windows that tests set, put back in one place for the
// tear-downs, so that nothing one test leaves (a queued answer, a fault switch) reaches the
// next one. DialogsReset.h and ProgramReset.h add the windows' state.

#include "base/RunState.h"
#include "engine/CopyPool.h"
#include "platform/DosFaults.h"
#include "platform/Help.h"
#include "platform/HostThread.h"
#include "platform/MsgBox.h"

// Clears the program folder and parameter file, the run state, the message boxes' queued
// answers, log and sink, the help's recording and file, the file layer's fault switches and the
// run's copy threads.
inline void ResetCoreState() {
    ExeDir.clear();
    ParFileName.clear();
    RunState = TRunState();
    // An answer a test queued but no box took must not answer the next test's box.
    MsgClearAnswers();
    MsgClearLog();
    MsgSetSink({});
    HelpStopRecording();
    SetHelpFile({});
    DosFaultDiskFullAfter(-1);
    DosFaultNoXattr(false);
    DosFaultListFailAfter(-1);
    DosFaultListOnOneThread(false);
    DosFaultCoarseClock(false);
    DosFaultHoldFlushes(false);
    DosFaultNoThreads(false);
    DosFaultThreadsLost(false);
    DosFaultFlushError(0);
    DosFaultVolumeMoved(false);
    DosFaultBrokenUnder({});
    DosFaultRefusedPast(-1);
    DosFaultSlowCopy(0);
    SetRunCopyThreads(CopyThreads);
}
