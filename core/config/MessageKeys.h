// Names of the language entries behind the message boxes and the three
// service keys. The program keeps them base64-encoded and decodes them at
// each use (GetLangStringB64, LangMessageBoxB64 and friends), so the plain
// names do not stand in the executable. Section "UI" holds ApiKey, OvxApiKey,
// SMSKey and the list-item label SnipvraFailed; section "Message" holds the
// rest, SnipvraFailed included.
#pragma once

#include <string>

extern const std::string MsgKeyApiClose;
extern const std::string MsgKeyApiKey;
extern const std::string MsgKeyAuthorizationFailed;
extern const std::string MsgKeyBatchSaveFileResult;
extern const std::string MsgKeyBatchSaveNoCutout;
extern const std::string MsgKeyBatchSaveNotWritten;
extern const std::string MsgKeyOvxApiKey;
extern const std::string MsgKeyCopyClipboard;
extern const std::string MsgKeySnipvraFailed;
extern const std::string MsgKeyDownloadErr;
extern const std::string MsgKeyErrNetworkLost;
extern const std::string MsgKeyErrVerifySend;
extern const std::string MsgKeyErrWhenRunUpdateInstallFile;
extern const std::string MsgKeyHasUpdate;
extern const std::string MsgKeyInvalidMobile;
extern const std::string MsgKeyInvalidVerifyCode;
extern const std::string MsgKeyLimitBigSize;
extern const std::string MsgKeyMaxAddLimit;
extern const std::string MsgKeyNoVersion;
extern const std::string MsgKeyNotUpdate;
extern const std::string MsgKeyOpenPictureFailed;
extern const std::string MsgKeyRCodeIsEmpty;
extern const std::string MsgKeyRepeatBindSuccess;
extern const std::string MsgKeySMSKey;
extern const std::string MsgKeySaveFileFailed;
extern const std::string MsgKeySaveFileSuccess;
extern const std::string MsgKeySureClean;
extern const std::string MsgKeySureGoHome;
extern const std::string MsgKeySureLogout;
extern const std::string MsgKeySureReload;
extern const std::string MsgKeySureReset;
extern const std::string MsgKeyUpdating;
extern const std::string MsgKeyVerifySendByPhone;
