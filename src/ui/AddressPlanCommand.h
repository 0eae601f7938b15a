#pragma once
// Command 32811, "Apply address plan…": a CSV file (ops/AddressPlan.h) that gives cameras of
// the list their own IP settings. The file is chosen (FileDialog), read and parsed; a file
// that breaks the rules gets one box with its name and the line at fault, and nothing more.
// The plan is then judged against the list's cameras and the network (JudgeAddressPlan, which
// asks the link for about a second) and shown whole with each row's verdict
// (CAddressPlanDlg); once the user has removed every row with a fault and chosen Apply, the
// cameras of the rows left get one set-IP batch with their own settings, in the rows' order,
// and the window's check (COrvandelView::StartAddressPlan). Nothing is sent before that.
//
// Threads and ownership: everything runs on the UI thread but the judging, which runs on a
// thread of its own on copies of the listed records (the worker never reads a record of the
// list, which the UI thread writes) while a small modal progress box keeps the window painting
// and its commands out of reach. The worker's entries come back queued to that box, which is
// its context object: a box that is gone (the window closed, the user cancelled) drops them.
// The worker is joined before the box goes; as JudgeAddressPlan waits at most about a second,
// so does that join.

#include <QCoreApplication>
#include <QString>

#include "ops/AddressPlan.h"

namespace orv {

class CMainFrame;

class AddressPlanCommand {
  Q_DECLARE_TR_FUNCTIONS(orv::AddressPlanCommand)

 public:
  // Whether the command may run: the list has cameras and no discovery runs.
  static bool CanRun(CMainFrame* frame);
  // The whole command, from the file dialog to the batch's start. UI thread only; returns
  // once the batch has started or nothing is to be sent.
  static void Run(CMainFrame* frame);

  // A row's verdict, and its new settings, in the user's language (the core's English words
  // in English).
  static QString VerdictText(const AddressPlanEntry& entry);
  static QString SettingText(const AddressSetting& setting);
};

}  // namespace orv
