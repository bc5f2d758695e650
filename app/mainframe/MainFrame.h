// CMainFrame: the program's one main window. It hosts "skin.xml": the
// caption bar over the page tab "tabMain" (home, the single picture, the
// batch, the edit page), and inside the single-picture page the tool tab
// "tabTool". It owns the editing canvas (a child window kept over the
// page's "LayPicImg"), the cut-out worker, the thumbnail loader, the
// toolbox window and the main menu.
//
// The road of a picture: a home button picks files (ChooseImageFiles), the
// files become cut-out tasks for the worker, and each result comes back as
// WM_CUTOUT_DONE to the canvas (one picture) or to its batch row. The tool
// panels drive the canvas or the rows; the save buttons write PNG files.
// The online services are reached through OnlineServices() only.
//
// Made by the start-up and handed to its window once Create(nullptr, title,
// kMainWindowStyle, 0, 0, 0, 800, 600) has succeeded (WindowOwner::kWindow):
// closing the window deletes the object, whose destructor posts WM_QUIT and
// stops the worker and the loader. Everything runs on the UI thread; the
// worker posts, the loader sends, the user-info thread posts its outcome.
//
// The class is split by concern: MainFrame.cpp (window, messages, keys,
// pages), MainFrameFiles.cpp (start flow, files and job results),
// MainFramePanels.cpp (tool panels), MainFrameSave.cpp (saving),
// MainFrameAccount.cpp (menu and account area); PageControls.h holds the
// page and panel controls the skin names.
#pragma once

#include "app/canvas/DrawPanel.h"
#include "app/cutout/CutoutWorker.h"
#include "app/cutout/ThumbQueue.h"
#include "app/ui/DecodedPicture.h"
#include "app/ui/MyBaseWindow.h"
#include "app/ui/OnlineServices.h"
#include "app/ui/PostSlot.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CListFileElementUI;

// Job kinds: what the home button asked for.
enum JobKind : int {
    kJobNone = 0,
    kJobPortrait = 1,
    kJobGoods = 2,
    kJobCard = 3,
    kJobPortraitBatch = 4,
    kJobGoodsBatch = 5,
    kJobEdit = 6,
};
[[nodiscard]] inline bool IsSingleKind(int kind) { return kind == kJobPortrait || kind == kJobGoods || kind == kJobCard; }
[[nodiscard]] inline bool IsBatchKind(int kind) { return kind == kJobPortraitBatch || kind == kJobGoodsBatch; }

// Pages of "tabMain".
enum MainPage : int { kPageHome = 0, kPageSingle = 1, kPageBatch = 2, kPageEdit = 3 };

// What the user-info thread posts with WM_USERINFO_DONE.
struct UserInfoOutcome {
    int result = 0;
    std::wstring message;
};

class CMainFrame : public MyBaseWindow {
public:
    CMainFrame();
    ~CMainFrame() override;

    // --- Window (MainFrame.cpp) ---
    const wchar_t* GetWindowClassName() const noexcept override { return L"SnipveraWndClass"; }
    const wchar_t* GetSkinFile() noexcept override { return L"skin.xml"; }

    // The selected page of "tabMain"; -1 without one.
    [[nodiscard]] int GetCurrentPage() noexcept;
    // Selects page `index` of the tab layout named `tabName` ("tabMain" or
    // "tabTool") with what each page needs.
    void SelectTool(int index, const wchar_t* tabName);
    void GoHome(bool clearBatch);
    void OnClean();
    void InstallUpdate();
    void PlaceToolWindow() noexcept;

    // --- Start flow, files and results (MainFrameFiles.cpp) ---
    void StartToolWithFile(int kind, bool batch);
    void AddBatchFiles();
    void AddSingleFile();
    [[nodiscard]] CListFileElementUI* CreateFileListItem(const std::wstring& path);
    void AddBackgroundFiles();
    void RemoveBackgroundItem(DuiLib::TNotifyUI& msg);
    void OnCutoutResult(std::unique_ptr<CutoutTask> task, bool ok);
    void SetItemThumbnail(WPARAM wParam) noexcept;

    // --- Tool panels (MainFramePanels.cpp) ---
    static void OnSliderValueChanged(void* frame, DuiLib::TNotifyUI& msg) noexcept;
    void OnTextChanged(DuiLib::TNotifyUI& msg);
    // Return in a slider's edit, or the edit losing the focus: the typed
    // value clamped to the slider's range, or the value in force again
    // when the box holds no number.
    void OnEditDone(DuiLib::TNotifyUI& msg);
    void OnSelectChanged(DuiLib::TNotifyUI& msg);
    void OnBatchItemClick(DuiLib::TNotifyUI& msg);
    void PickColor(DuiLib::TNotifyUI& msg);
    // The canvas's background picture; false, nothing changed, when the
    // file cannot be decoded.
    [[nodiscard]] bool ApplyBackgroundImage(const std::wstring& path);
    void ResetToolControls();

    // --- Saving (MainFrameSave.cpp) ---
    void SaveCurrentImage();
    void SaveListItem(DuiLib::CControlUI* row);
    void SaveBatch();

    // --- Menu and account (MainFrameAccount.cpp) ---
    void ShowMainMenu();
    void OnMenuCommand(WPARAM wParam);
    void ShowUserPanel(DuiLib::CControlUI* button);
    void Logout();
    void CopyUserId();
    void UpdateLoginButton();
    void RefreshUserInfo();
    // `posts`: a heap copy of the window's slot, which the thread takes over.
    static DWORD WINAPI UserInfoThreadProc(void* posts) noexcept;

    // --- State the tests read ---
    [[nodiscard]] CDrawPanel& Canvas() noexcept { return canvas_; }
    [[nodiscard]] int GetJobKind() const noexcept { return jobKind_; }
    [[nodiscard]] bool IsMaximisedByUser() const noexcept { return maximisedByUser_; }
    [[nodiscard]] int GetKeyState() const noexcept { return keyState_; }
    [[nodiscard]] CCutoutWorker& Worker() noexcept { return worker_; }
    // User-info threads that have not ended yet.
    [[nodiscard]] static int RunningUserInfoThreads() noexcept { return userInfoThreads_.load(); }

protected:
    LRESULT RouteMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnDestroyWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnSizeWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnSystemCommand(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnCreateWindow(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT OnOtherMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void OnClickControl(DuiLib::TNotifyUI& msg) override;
    void InitWindow(DuiLib::TNotifyUI& msg) override;
    void OnNotify(DuiLib::TNotifyUI& msg) override;
    // The keys: Ctrl, Space, Z and Y of the window and of its child windows.
    LRESULT FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    DuiLib::CControlUI* MakeControl(const wchar_t* className) override;

private:
    // MainFrame.cpp
    [[nodiscard]] DuiLib::CControlUI* Find(const wchar_t* name) const;
    template <typename Kind>
    [[nodiscard]] Kind* FindAs(const wchar_t* name, const wchar_t* kind) const {
        DuiLib::CControlUI* control = Find(name);
        return control ? static_cast<Kind*>(control->GetInterface(kind)) : nullptr;
    }
    void Show(const wchar_t* name, bool show);
    void Check(const wchar_t* name, bool check, bool notify = false);
    [[nodiscard]] bool CanvasExists() const noexcept;
    [[nodiscard]] int Scaled(int value) const noexcept;
    void OnKey(UINT msg, UINT key);
    void DeleteBatchRow(DuiLib::CControlUI* row);
    void EnterPage(int index);
    void EnterToolPage(int index);
    void OnToolboxReady();
    void LogError(WPARAM code);

    // MainFrameFiles.cpp
    [[nodiscard]] std::vector<std::wstring> AskBatchFiles(std::vector<std::wstring> picked);
    void QueueFiles(const std::vector<std::wstring>& paths, int kind, bool batch);
    // The picture of `path` on the canvas, and its cut-out task. Null when
    // the file is gone (nothing changes) or is no picture the canvas can
    // show: then `refused` is set, the user told, and the picture on show
    // stays as it was.
    [[nodiscard]] std::unique_ptr<CutoutTask> ShowSinglePicture(const std::wstring& path, bool portrait,
                                                                bool& refused);
    [[nodiscard]] DuiLib::CListUI* BackgroundList() const noexcept;
    [[nodiscard]] DuiLib::CControlUI* BuildBackgroundRow(const wchar_t* skinFile);
    [[nodiscard]] SIZE ThumbnailBox(DuiLib::CControlUI* picture) const noexcept;
    [[nodiscard]] bool IsBackgroundRow(DuiLib::CControlUI* row) const noexcept;

    // MainFramePanels.cpp
    void AttachSliderDelegates();
    void OnSliderMoved(DuiLib::TNotifyUI& msg);
    [[nodiscard]] bool OnPageOption(const std::wstring& name);
    [[nodiscard]] bool OnColourOption(const std::wstring& name, COLORREF colour);
    [[nodiscard]] bool OnPresetOption(const std::wstring& name, int preset);
    void OnBrushOption(int mode);
    void OnOriginalView();
    void OnEffectView();
    void ShowBatchTool(bool background);
    // Marks and selects row `index` of a background list, and no other;
    // -1 leaves none chosen.
    void MarkBackgroundRow(DuiLib::CListUI& list, int index);
    // The row that carries the mark, chosen again after a press the
    // program refused; -1 when none does.
    [[nodiscard]] int MarkedBackgroundRow(DuiLib::CListUI& list);
    void ClearBackgroundSelection();
    void SetRowsBackgroundColor(COLORREF colour);
    // The batch background picture of `path` (none when empty) behind every
    // row; false, nothing changed, when the file cannot be decoded.
    [[nodiscard]] bool SetRowsBackgroundFile(const std::wstring& path);
    void ApplyBatchBackground(CListFileElementUI& row) const;
    // What a row added to the batch gets: the tool, the preset and the
    // background in force.
    void ApplyBatchChoice(CListFileElementUI& row) const;
    template <typename Action>
    void ForEachBatchRow(Action action);

    // MainFrameSave.cpp
    [[nodiscard]] std::wstring ChooseOutputFolder();
    // btnDownload can act once the cut-out is on the canvas, and is drawn
    // disabled until then.
    void ShowSaveState();

    // MainFrameAccount.cpp
    void ExportLog();
    void OnUserInfoOutcome(int result, const std::wstring& message);
    void StartUserInfoThread();

    // What the worker and the user-info thread post through: opened by
    // OnCreate, closed by OnDestroy. First, so that it outlives the worker's
    // thread.
    const std::shared_ptr<CPostSlot> posts_ = std::make_shared<CPostSlot>();

    // In the order the frame's parts are built and, backwards, let go.
    bool maximisedByUser_ = false;
    int currentPage_ = kPageHome;
    int jobKind_ = kJobNone;
    std::unique_ptr<IToolbox> toolbox_;      // null when the OEM settings hide it
    std::unique_ptr<DuiLib::CMenuWnd> menu_;  // the menu opened last
    DuiLib::CStdStringPtrMap menuChecks_;
    DuiLib::CListUI* listBg_ = nullptr;        // "listFile_bg"; owned by the window
    DuiLib::CListUI* listBatchBg_ = nullptr;   // "listBatchFile_bg"; owned by the window
    DuiLib::CListUI* listBatch_ = nullptr;     // "listBatchFile"; owned by the window
    DuiLib::CDialogBuilder rowBuilder_;       // the background rows' markup, parsed once
    ThumbQueue thumbnails_;
    CCutoutWorker worker_;
    CDrawPanel canvas_;
    DuiLib::CControlUI* picLayout_ = nullptr;  // "LayPicImg"; its user data names the task on show
    // What the batch panels chose, for every row the list holds or gets
    // later; back to nothing with the panels' controls (ResetToolControls).
    struct BatchChoice {
        bool crop = false;          // the size tool is on show: the rows crop
        std::optional<int> preset;  // the size preset picked, once one was
        int backgroundKind = 0;     // kRowBackgroundColor, kRowBackgroundPicture or none
        COLORREF colour = 0;
        std::shared_ptr<const DecodedPicture> picture;  // shared with the rows; null: none
    } batchChoice_;

    int keyState_ = 0;  // canvas::kKeyCtrl, kKeyZ, kKeyY
    bool captionDoubleClick_ = false;  // a double-click on the caption is being handled
    static inline std::atomic<int> userInfoThreads_{0};
};
