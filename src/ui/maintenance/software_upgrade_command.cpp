/*
 * Runs the upgrade command in the context's mode. With two or more selected rows it lists their
 * devices and asks for an OK first; otherwise it takes the current row's device. A test hook may
 * see the form before it is shown modally.
 */
#include "maintenance/software_upgrade_command.h"

#include "dialogs/prompts.h"
#include "language/apply_language.h"
#include "maintenance/software_upgrade_form.h"

namespace scanvale {

void RunSoftwareUpgrade(QWidget* parent, SoftwareUpgradeContext& c) {
  // Without a device table the command shows nothing.
  if (!c.table) return;
  TSoftwareUpgradeForm form(parent, c.mode, c.settings);
  form.clearMainSelection = c.clearSelection;

  if (c.selectedRows.size() > 1) {
    form.ShowDevices(MultiSelectInfo(*c.table, c.selectedRows));
    const QString question = QString::number(form.v_MultiSelectInfo.size()) + " " +
                             MsgText(Msg::CamerasAboutToBeUpgraded);
    if (ActivePrompts().Message(parent, question, MsgText(Msg::Warning),
                                Prompts::Icon::Information, Prompts::Buttons::OkCancel) !=
        Prompts::Answer::Ok) {
      return;  // the form goes without being shown; its going clears the selection
    }
  } else {
    const tMultiSelectInfo device = SingleSelectInfo(*c.table, c.currentRow);
    form.ShowSingleDevice(device.ip, device.port);
  }
  if (c.beforeForm) c.beforeForm(form);
  form.exec();
}

}  // namespace scanvale
