#pragma once
// The Schedule window: when the user's systemd runs a procedure unattended (daily or
// weekly at a time, or never), whether its timer is on, and when it last ran and how that
// ended; where no user systemd runs, the crontab line that does the same.

#include "store/Schedule.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

class TfrmSchedule : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSchedule(QWidget* parent = nullptr);

    // The procedure shown at the next showing, and the program folder its runs work on
    // (the last run told is one of that folder's).
    void SetProcedure(const QString& procedure, const QString& programFolder);
    // The schedule the controls show.
    TSchedule ChosenSchedule() const;

    QLabel *Label1, *lblProcedure;
    QGroupBox *GroupBox1, *GroupBox2;
    QRadioButton *rbOff, *rbDaily, *rbWeekly;
    QComboBox* cboDay;
    QLabel* Label2;
    QTimeEdit* txtTime;
    QLabel *lblState, *lblLastRun;
    QLineEdit* txtCron;
    QPushButton *btnOK, *btnAnnuler, *btnAide;

    void FormActivate();
    void btnOKClick();
    void btnAnnulerClick();
    void btnAideClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowChoice(const TSchedule& schedule);
    void ChoiceChanged();

    QString Procedure, Folder;
    TScheduleState State;
};

extern TfrmSchedule* frmSchedule;
