#!/bin/sh
# The shared libraries export only their named C functions.
set -eu
core=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TW]$/ {print $3}' | sort | tr '\n' ' ')
tool=$(nm -D --defined-only "$2" | awk '$2 ~ /^[TW]$/ {print $3}' | sort | tr '\n' ' ')
want_core="BackupInfoTexts BackupStatus CopyBackedUpFile CreateDataRecoveryService FreeiDeviceBackupService KindStatus OpenBackedUpFile OpenBackupFolder UnlockBackup "
want_tool="TAVGetFileSize TAVIsFileExists TAVIsLittleEndian TAVOneUnicode2UTF8 TAVfopen "
[ "$core" = "$want_core" ] || { echo "backupcore exports: $core"; exit 1; }
[ "$tool" = "$want_tool" ] || { echo "TAV_Tool exports: $tool"; exit 1; }
