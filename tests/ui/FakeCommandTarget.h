#pragma once
// The main window as the widgets see it: one action per command id, a pool idle flag the
// test sets, and a record of posted commands.

#include <QAction>
#include <QObject>
#include <map>
#include <memory>
#include <vector>

#include "ui/CommandTarget.h"
#include "ui/ResourceIds.h"

class FakeCommandTarget : public orv::CommandTarget {
 public:
  QAction* CommandAction(int id) override {
    auto& slot = actions_[id];
    if (!slot) {
      slot = std::make_unique<QAction>(orv::ids::CommandText(id));
      slot->setData(id);
      // As the frame's: enabled only while checks wait.
      if (id == orv::ids::ID_STOP_CHECKING) slot->setEnabled(false);
    }
    return slot.get();
  }
  bool IsBatchIdle() override { return pool_idle; }
  void PostCommand(int id) override { posted.push_back(id); }

  bool pool_idle = true;
  std::vector<int> posted;

 private:
  std::map<int, std::unique_ptr<QAction>> actions_;
};
