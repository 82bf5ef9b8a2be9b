#include "platform/linux/gtk_folder_dialog.h"

namespace lintrove {

// Stand-in until the folder dialog lands: behaves as a cancelled dialog.
void showFolderDialog(GtkWindow*, const std::string&, const std::string&,
                      std::function<void(std::string)> done) {
  done("");
}

}  // namespace lintrove
