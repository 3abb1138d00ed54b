// Qt's own model checker watches the report-list model through every kind of change the
// toolkit makes: columns, appends, inserts, removals, cell and value edits, sorts, and rows
// added while repainting is suspended.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>

#include <memory>

#include "gui/qt/qt_report_model.h"

namespace vt::qtk {
namespace {

TEST(ReportModelTest, PassesTheModelTesterThroughEveryChange) {
  int argc = 1;
  char name[] = "test_qt";
  char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);

  ReportModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.SetColorQuery([](int row, int, QColor& text, QColor&) {
    if (row % 2) text = Qt::red;
  });
  model.SetColumns({"Client", "Phone", "Next"});
  for (int i = 0; i < 20; ++i) model.Append(QString("client %1").arg(19 - i), i);
  model.Insert(0, "first", -1);
  model.Insert(999, "last", -2);
  model.Insert(5, "middle", -3);
  model.Remove(3);
  model.Remove(999);  // no such row
  model.SetCell(2, 1, "555-0100");
  model.SetCell(2, 7, "no such column");
  model.SetValue(4, 44);
  model.Sort(0, false);
  model.Sort(1, true);

  model.Suspend();
  for (int i = 0; i < 50; ++i) model.Append(QString("bulk %1").arg(i), 100 + i);
  model.Sync();
  for (int i = 0; i < 5; ++i) model.Append(QString("more %1").arg(i), 200 + i);
  model.Sort(0, true);
  model.Remove(0);
  model.Resume();
  EXPECT_EQ(model.rowCount(), 76);

  model.SetColumns({"Only"});
  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
  model.Append("again", 1);
  EXPECT_EQ(model.rowCount(), 1);
}

}  // namespace
}  // namespace vt::qtk
