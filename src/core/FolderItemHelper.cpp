#include "core/FolderItemHelper.h"

namespace core::FolderItemHelper {

std::string NameWithoutExtension(const platform::FolderItem &item)
{
    return item.name();
}

void DeleteAll(const platform::FolderItem &item)
{
    if (item.isNull())
        return;
    // isDirectory() looks at the entry itself, so a link to a folder is not a
    // folder here.
    if (item.isDirectory()) {
        const auto entries = item.children();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            DeleteAll(*it);
    }
    (void)item.remove();
}

} // namespace core::FolderItemHelper
