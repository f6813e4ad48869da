/* The public header is plain C: a C program creates the service and scans an empty root. */
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

#include "backupcore.h"

int main(void) {
    if (sizeof(BackupRecord) != 16 * sizeof(void*)) {
        fprintf(stderr, "BackupRecord has %zu bytes\n", sizeof(BackupRecord));
        return 1;
    }
    if (offsetof(BackupRecord, folderPath) != 4 * sizeof(void*) ||
        offsetof(BackupRecord, next) != 15 * sizeof(void*)) {
        fprintf(stderr, "BackupRecord members are out of order\n");
        return 1;
    }
    setenv("XDG_DATA_HOME", "/nonexistent-harvest-root", 1);
    DataRecoveryService* service = CreateDataRecoveryService();
    if (service == NULL || service->ScanBackups == NULL || service->QueryKind == NULL) {
        return 1;
    }
    BackupRecord* list = service->ScanBackups();
    int rc = list == NULL ? 0 : 1;
    if (service->QueryKind(NULL, 0) != NULL) {
        rc = 1;
    }
    /* A null record has no keys to read; a record that is not encrypted is readable. */
    if (UnlockBackup(NULL, "x") != 2 || CopyBackedUpFile(NULL, "ab/ab", 1) != -1) {
        rc = 1;
    }
    if (OpenBackupFolder(NULL) != NULL || OpenBackupFolder("/nonexistent-harvest-root") != NULL ||
        BackupInfoTexts(NULL) != NULL) {
        rc = 1;
    }
    if (list != NULL) {
        service->FreeBackupList(list);
    }
    FreeiDeviceBackupService(service);
    return rc;
}
