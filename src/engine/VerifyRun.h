#pragma once
// The check of a backup as a run object: the comparison of VerifyProcedure done as a work of
// the Runs pool, its findings and its display's reports delivered on the owner's thread in
// the order they were made, cancellable at its next step. Qt Core only.

#include "engine/RunWork.h"
#include "engine/Verify.h"
#include "store/Procedure.h"

#include <QMetaType>

Q_DECLARE_METATYPE(TVerifyFinding)

class TVerifyRun : public TRunWork {
    Q_OBJECT
public:
    TVerifyRun(const TProcedure& procedure, const TVerifyOptions& options, QObject* parent = nullptr);
    ~TVerifyRun() override;
    TVerifyRun(const TVerifyRun&) = delete;
    TVerifyRun& operator=(const TVerifyRun&) = delete;

    // Starts the check of every command; returns at once. Ended follows once it is over.
    void Start();
    // The outcome, complete once Ended is emitted (owner's thread); empty after a cancel.
    const TVerifyResult& Result() const { return Shown; }

signals:
    // A difference, in the order the check found it (the extras once every command is done).
    void Found(const TVerifyFinding& finding);

private:
    TProcedure Procedure;
    TVerifyOptions Options;
    TVerifyResult Made; // the work's
    TVerifyResult Shown;
};
