// The lines of a check of a backup: a difference, the totals.
#include "engine/VerifyText.h"

#include "base/Format.h"
#include "base/Texts.h"
#include "engine/FailText.h"
#include "platform/DosNames.h"

namespace {

// Words a source that changed under the comparison itself; every other cause gets its text from
// FailReasonText, where isFolder matters.
QString ReasonText(const TFailReason& why, bool isFolder) {
    if (why.Cause == TFailCause::Changed)
        return LangText("modifié pendant la comparaison", "changed while it was compared");
    return FailReasonText(why, isFolder);
}

} // namespace

// Each kind returns its own line, except NotCompared, which leaves the switch for the one line
// that also gives a reason.
QString VerifyFindingText(const TVerifyFinding& finding) {
    switch (finding.Kind) {
    case TVerifyKind::Missing:
        return LangText("Absent: ", "Missing: ") + DosPrintableText(finding.Source);
    case TVerifyKind::NoFolder:
        return LangText("Dossier absent: ", "Missing folder: ") + DosPrintableText(finding.Source);
    case TVerifyKind::Different:
        return LangText("Différent: ", "Different: ") + DosPrintableText(finding.Source);
    case TVerifyKind::OtherLink:
        return LangText("Lien vers une autre cible: ", "Link with another target: ") +
               DosPrintableText(finding.Source);
    // Extra and Replaced findings are reported with an empty Source, so their lines name the copy.
    case TVerifyKind::Extra:
        return LangText("En trop: ", "Extra: ") + DosPrintableText(finding.Copy);
    case TVerifyKind::Replaced:
        return LangText("Remplacés, mis de côté: ", "Replaced, kept aside: ") +
               DosPrintableText(finding.Copy);
    case TVerifyKind::NotCompared:
        break;
    }
    return LangText("Non comparé: ", "Not compared: ") + DosPrintableText(finding.Source) + ": " +
           ReasonText(finding.Why, finding.Source.endsWith('\\'));
}

// Findings also counts extras, replaced folders and entries not compared, so it can exceed Files:
// two files, one different, with two extras give 2 files and 3 differences.
QString VerifyTotalsText(const TVerifyResult& result) {
    return LangText("Fichiers vérifiés: ", "Verified files: ") + FormatThousands(result.Files) + " - " +
           FormatSize(result.Bytes) + " - " + LangText("différences: ", "differences: ") +
           FormatThousands(result.Findings);
}
