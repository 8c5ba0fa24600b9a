#pragma once
// A session over entries not saved, as an earlier run left them, for the tests that show
// the review without running a procedure first.

#include "base/TextList.h"
#include "engine/FileOps.h"
#include "engine/RunSession.h"

#include <memory>

// Entry i: in[i] not saved to out[i] for reasons[i] (none told when not given), tried again
// as a file of its own folder; the earlier run saved `files` files of `bytes` bytes.
inline std::unique_ptr<TRunSession> ReviewSession(const TextList& in, const TextList& out, qint64 files,
                                                  qint64 bytes, const QList<TFailReason>& reasons = {}) {
    TRunOutcome earlier;
    earlier.FileCount = files;
    earlier.TotalBytes = bytes;
    for (qsizetype i = 0; i < in.Count(); ++i)
        earlier.Discarded.append({in[i], out[i], TCommand{DirPartOf(in[i]), false, false}, reasons.value(i)});
    auto session = std::make_unique<TRunSession>(TRunRequest{TProcedure{}, {}, TRetryPolicy::OnRequest});
    session->Resume(earlier);
    return session;
}
