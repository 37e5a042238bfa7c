#include "util/system/file_change_notification.h"

bool FileChangeNotification::GetWatchedDirectory(cIKWString& out) const {
    out.Copy(mDirectory);
    return true;
}
