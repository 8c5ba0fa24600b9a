// The check of a backup as a work of the run pool, its findings posted to the owner's thread.
#include "engine/VerifyRun.h"

TVerifyRun::TVerifyRun(const TProcedure& procedure, const TVerifyOptions& options, QObject* parent)
    : TRunWork(TCancelAt::Unwind, parent), Procedure(procedure), Options(options) {}

TVerifyRun::~TVerifyRun() {
    Join(); // the work uses the check's members
}

void TVerifyRun::Start() {
    Made = {};
    Launch(
        [this] {
            Made = VerifyProcedure(Procedure, Options, Reports(), [this](const TVerifyFinding& finding) {
                Post([this, finding = TVerifyFinding{finding.Kind, Unshared(finding.Source),
                                                     Unshared(finding.Copy), finding.Why}] {
                    emit Found(finding);
                });
            });
        },
        [this]() -> Work {
            TVerifyResult result = Made;
            result.Unlisted = Unshared(Made.Unlisted);
            return [this, result] { Shown = result; };
        });
}
