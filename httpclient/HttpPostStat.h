// Progress figures of a step-wise POST or upload (see CHttpClientT::Proceed):
// bytes of the whole body, bytes of parameter data, parameter and file
// counts, and the parameter being sent. Every getter throws while no POST
// context is active. The client updates the figures; callers get a copy
// from CHttpClientT::QueryPostStat.
#pragma once

#include "httpclient/HttpTool.h"

#include <optional>
#include <string>
#include <string_view>

namespace Pelno {

// Forward declaration, so that the friend declaration further down can name the post context class
// template.
template <typename HttpTool, typename HttpEncoder>
class HttpPostContextT;

template <typename HttpTool>
class CHttpPostStatT {
public:
    using CharT = typename HttpTool::CharType;
    using String = std::basic_string<CharT>;

    CHttpPostStatT() = default;
    CHttpPostStatT(const CHttpPostStatT&) = default;
    CHttpPostStatT& operator=(const CHttpPostStatT&) = default;
    virtual ~CHttpPostStatT() = default;

    // Bytes of the whole body as it goes on the wire, and written so far.
    DWORD ActualTotalByte() const { return Active("ActualTotalByte"), actualTotal_; }
    // Each getter runs Active(name) first through the comma operator, so on an inactive context it
    // throws with the getter's own name before the field is read.
    DWORD ActualPostedByte() const { return Active("ActualPostedByte"), actualPosted_; }
    // Parameter data bytes (encoded text values and file contents).
    DWORD TotalByte() const { return Active("TotalByte"), total_; }
    DWORD PostedByte() const { return Active("PostedByte"), posted_; }
    DWORD TotalCount() const { return Active("TotalCount"), totalCount_; }
    // Parameters started so far.
    DWORD PostedCount() const { return Active("PostedCount"), postedCount_; }
    DWORD FileCount() const { return Active("FileCount"), fileCount_; }
    DWORD PostedFileCount() const { return Active("PostedFileCount"), postedFileCount_; }
    // Name and file path of the current parameter; "NULL" when none.
    const CharT* CurrParam() const { return Active("CurrParam"), TextOrNull(currParam_); }
    const CharT* CurrFile() const { return Active("CurrFile"), TextOrNull(currFile_); }
    DWORD CurrParamTotalByte() const { return Active("CurrParamTotalByte"), currTotal_; }
    DWORD CurrParamPostedByte() const { return Active("CurrParamPostedByte"), currPosted_; }
    // The remaining bytes of the current parameter, for example a total of 300 with 120 posted
    // gives 180.
    DWORD CurrParamRemainByte() const { return Active("CurrParamRemainByte"), currTotal_ - currPosted_; }
    // A parameter whose total is 0 counts as complete as soon as it is started.
    BOOL CurrParamIsComplete() const { return Active("CurrParamIsComplete"), currTotal_ == currPosted_; }
    BOOL CurrParamIsFile() const { return Active("CurrParamIsFile"), currFile_.has_value(); }
    // Compares the wire figures, so framing bytes must be posted too before the whole body counts
    // as complete.
    BOOL IsComplete() const { return Active("IsComplete"), actualPosted_ == actualTotal_; }

private:
    template <typename, typename>
    friend class HttpPostContextT;

    void Active(std::string_view getter) const {
        if (!active_) ThrowInactive(getter);
    }
    // Builds the message from the operation name, for example "CHttpPostStatT::TotalByte: The post
    // context is not active.".
    [[noreturn]] static void ThrowInactive(std::string_view operation) {
        HttpTool::ThrowArgumentError("CHttpPostStatT::" + std::string(operation) + ": The post context is not active.");
    }
    static const CharT* TextOrNull(const std::optional<String>& text) {
        // Plain ASCII letters, so the same initializer works for both char and wchar_t.
        static constexpr CharT kNull[] = {'N', 'U', 'L', 'L', 0};
        return text ? text->c_str() : kNull;
    }

    // Assigning a default-constructed object clears active_, every counter and both optional
    // strings in one step.
    void _Init() { *this = CHttpPostStatT(); }

    // Resets first, so no figure from an earlier body survives, and sets active_ last.
    void _StartStat(DWORD actualTotal, DWORD total, DWORD totalCount, DWORD fileCount) {
        _Init();
        actualTotal_ = actualTotal;
        total_ = total;
        totalCount_ = totalCount;
        fileCount_ = fileCount;
        active_ = true;
    }

    // The test half of a test-then-commit pair: this const pass throws while inactive and runs
    // each addition through HttpTool::SafeAdd without storing the result, so fields change only in
    // the plain increments that follow it.
    void _TestStartNewEntry(bool isFile) const {
        if (!active_) ThrowInactive("_TestStartNewEntry");
        HttpTool::SafeAdd(postedCount_, 1);
        if (isFile) HttpTool::SafeAdd(postedFileCount_, 1);
    }

    // A null name leaves currParam_ empty, so CurrParam shows "NULL". A file with a null path gets
    // an empty string, so CurrFile shows "" and CurrParamIsFile stays TRUE.
    void _StartNewEntry(const CharT* name, DWORD totalBytes, bool isFile, const CharT* filePath) {
        _TestStartNewEntry(isFile);
        if (isFile) {
            ++postedFileCount_;
            currFile_ = filePath ? String(filePath) : String();
        } else {
            currFile_.reset();
        }
        ++postedCount_;
        currParam_ = name ? std::optional<String>(String(name)) : std::nullopt;
        currTotal_ = totalBytes;
        currPosted_ = 0;
    }

    // Parameter data counts toward the data total, the current parameter and the wire total, and
    // all three are checked before _AddPostedBytes adds them.
    void _TestAddPostedBytes(DWORD n) const {
        if (!active_) ThrowInactive("_TestAddPostedBytes");
        HttpTool::SafeAdd(posted_, n);
        HttpTool::SafeAdd(currPosted_, n);
        HttpTool::SafeAdd(actualPosted_, n);
    }
    void _AddPostedBytes(DWORD n) {
        posted_ += n;
        currPosted_ += n;
        actualPosted_ += n;
    }

    // Framing bytes, such as multipart boundaries, count only toward the wire total.
    void _TestAddActualPostedBytes(DWORD n) const {
        if (!active_) ThrowInactive("_TestAddActualPostedBytes");
        HttpTool::SafeAdd(actualPosted_, n);
    }
    void _AddActualPostedBytes(DWORD n) { actualPosted_ += n; }

    bool active_ = false;
    // actualTotal_ and actualPosted_ cover every byte on the wire, while total_ and posted_ cover
    // parameter data only.
    DWORD actualTotal_ = 0;
    DWORD actualPosted_ = 0;
    DWORD total_ = 0;
    DWORD posted_ = 0;
    DWORD totalCount_ = 0;
    DWORD postedCount_ = 0;
    DWORD fileCount_ = 0;
    DWORD postedFileCount_ = 0;
    std::optional<String> currParam_;
    std::optional<String> currFile_;
    DWORD currTotal_ = 0;
    DWORD currPosted_ = 0;
};

}  // namespace Pelno
