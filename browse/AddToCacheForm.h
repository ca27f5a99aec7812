#pragma once
// "Preset Cache groups": the groups a pinned preset goes into.
#include <QDialog>
#include <functional>

class QListWidget;

namespace zanit {

class TAddToCacheForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAddToCacheForm(QWidget* parent = nullptr);
  void SetGroups(const QStringList& groups);
  void AddGroup(const QString& name);
  QStringList SelectedGroups() const;
  QListWidget* List() const { return list_; }
  // "New Group": asks for a name and creates the group; the name, or empty.
  std::function<QString()> NewGroup;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QListWidget* list_ = nullptr;
  int remembered_ = -1;
};

}  // namespace zanit
