#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// A user's session with the viewer program on the document FileName, done through the windows' own
// events while the viewer is shown modally, as pimview shows it: the document looked through; saved
// under a new name, then over an earlier file (refused once, then agreed to); pages 1 to 2 printed
// on the "PDF file" printer; a range past the last page refused; a print of 200 copies aborted with
// the status window's Abort button; a damaged file opened, which leaves the document shown; the
// document closed, with printing and saving then off; the saved copy opened; and the window closed
// while another long print runs, which stops it. Every file goes into Folder, which is made when
// missing. Log hears each step. Returns the faults found, one line each; none when every step did
// what it should.
QStringList RunViewerSession(const QString& FileName, const QString& Folder,
                             const std::function<void(const QString& Step)>& Log = nullptr);
