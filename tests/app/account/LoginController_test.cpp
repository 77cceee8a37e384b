// The login screen's account page driven through the headless UI: the password mask, the saved
// accounts, the login answers, the time-out and leaving the screen.
#include <gtest/gtest.h>

#include "foundation/device/DeviceInfo.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableViewCell.h"
#include "tests/app/account/LoginTestSupport.h"
#include "tests/support/LogTrap.h"
#include "widgets/SplashView.h"

namespace zorva::app::test {
namespace {

using namespace std::chrono_literals;

class LoginScreenAccounts : public LoginScreenTest {
 protected:
  std::optional<std::string> lastLoginPassword() const {
    return net->logins.empty() ? std::nullopt : net->logins.back().second;
  }
  std::filesystem::path accountFile(const std::string& name) const { return dir.path() / name; }
  void advance60() { seconds(60); }
  // The editing mode's round delete control, then the delete button it offers.
  bool deleteRow(ui::TableView& table, int row) {
    auto* cell = table.cellForRowAtIndexPath({0, row});
    if (!cell || !cell->editingControl() || !driver.tap(*cell->editingControl())) return false;
    driver.settle();
    cell = table.cellForRowAtIndexPath({0, row});
    if (!cell || !cell->deleteConfirmationButton() || !driver.tap(*cell->deleteConfirmationButton())) return false;
    driver.settle();
    return true;
  }
};

// The stored password is sent as stored while the field shows the mask; one backspace in the mask
// empties the field; what is typed after the mask replaces it.
TEST_F(LoginScreenAccounts, PasswordMaskRules) {
  struct Case {
    const char* name;
    int backspaces;
    const char* typed;
    const char* field;
    const char* sent;
  };
  const Case cases[] = {
      {"mask untouched", 0, "", NewLoginController::kMask, "s3cret"},
      {"one backspace empties the mask", 1, "", "", nullptr},
      {"one backspace, then a new password", 1, "n3w", "n3w", "n3w"},
      {"typing after the mask", 0, "abc", "abc", "abc"},
  };
  saveAccount(1001, "alice", "s3cret");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    ASSERT_EQ(screen->userNameTextField->text(), "alice");
    ASSERT_EQ(screen->passTextField->text(), NewLoginController::kMask);
    ASSERT_TRUE(input.focus(*screen->passTextField));
    screen->passTextField->setSelectedRange(ui::Range16{screen->passTextField->length16(), 0});
    if (c.backspaces > 0) {
      ASSERT_TRUE(input.backspace(c.backspaces));
    }
    if (*c.typed) {
      ASSERT_TRUE(input.type(c.typed));
    }
    driver.settle();
    EXPECT_EQ(screen->passTextField->text(), c.field);
    const auto before = net->logins.size();
    tap(screen->loginButton);
    if (!c.sent) {
      EXPECT_EQ(net->logins.size(), before);
      EXPECT_EQ(lastToast(), "请输入用户名和密码！");
    } else {
      ASSERT_EQ(net->logins.size(), before + 1);
      EXPECT_EQ(net->logins.back().first, "alice");
      EXPECT_EQ(lastLoginPassword(), std::optional<std::string>(c.sent));
      EXPECT_EQ(screen->passTextField->text(), NewLoginController::kMask)
          << "the field shows the mask while logging in";
    }
    nav->popToRootViewControllerAnimated(false);
    driver.settle();
    screen.reset();
  }
}

TEST_F(LoginScreenAccounts, PickerShowsEightOfNineAccountsAndLogsInWithAPickedRow) {
  for (int k = 1; k <= 9; ++k) saveAccount(1000 + k, "user" + std::to_string(k), "pw" + std::to_string(k));
  host->setLoginUserName("user9");  // the automatic login's name
  open();
  tap(screen->selectLoginUserButton);
  ASSERT_FALSE(screen->mViewSelectExistUserView->hidden());
  auto& table = *screen->mViewTableViewInSelectExistUserView;
  ASSERT_EQ(table.numberOfRowsInSection(0), 8);
  EXPECT_EQ(screen->pickerData.size(), 9u);
  EXPECT_EQ(screen->pickerData.front().name, "user9") << "newest login first";
  auto* top = table.cellForRowAtIndexPath({0, 0});
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->textLabel()->text(), "user9");
  EXPECT_EQ(top->accessoryType(), ui::CellAccessory::Checkmark) << "the name being logged in";
  EXPECT_EQ(table.cellForRowAtIndexPath({0, 1})->accessoryType(), ui::CellAccessory::None);

  ASSERT_TRUE(input.selectRow(table, {0, 3}));
  driver.settle();
  EXPECT_TRUE(screen->mViewSelectExistUserView->hidden());
  ASSERT_EQ(net->logins.size(), 1u) << "a picked row logs in at once";
  EXPECT_EQ(net->logins[0].first, "user6");
  EXPECT_EQ(net->logins[0].second, std::optional<std::string>("pw6"));
  EXPECT_EQ(screen->passTextField->text(), NewLoginController::kMask);
}

// Opening the picker again and again reuses its cells: the table holds no more than its rows and a
// bounded pool, and a reused cell carries no mark or background of the row it showed before.
TEST_F(LoginScreenAccounts, ReopeningThePickerReusesItsCellsAndResetsThem) {
  for (int k = 1; k <= 3; ++k) saveAccount(1000 + k, "user" + std::to_string(k), "pw");
  open();
  auto& table = *screen->mViewTableViewInSelectExistUserView;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const std::string marked = "user" + std::to_string(round % 3 + 1);
    host->setLoginUserName(marked);
    screen->selectLoginUserButtonPressed();
    driver.settle();
    int marks = 0;
    for (int row = 0; row < 3; ++row) {
      auto* cell = table.cellForRowAtIndexPath({0, row});
      ASSERT_NE(cell, nullptr);
      const bool mine = cell->textLabel()->text() == marked;
      EXPECT_EQ(cell->accessoryType() == ui::CellAccessory::Checkmark, mine) << cell->textLabel()->text();
      marks += mine ? 1 : 0;
    }
    EXPECT_EQ(marks, 1);
    screen->mViewSelectExistUserView->setHidden(true);
  }
  EXPECT_LE(table.cellsAlive(), 3 + 4);
}

// The row backgrounds: one account alone, else top, middle and bottom, row 7 always at the bottom.
TEST_F(LoginScreenAccounts, PickerRowBackgrounds) {
  struct Case {
    int accounts;
    std::vector<const char*> images;
  };
  const Case cases[] = {
      {1, {"bg_login_selectuser_line.png"}},
      {3, {"bg_login_selectuser_top.png", "bg_login_selectuser_mid.png", "bg_login_selectuser_bottom.png"}},
      {9,
       {"bg_login_selectuser_top.png", "bg_login_selectuser_mid.png", "bg_login_selectuser_mid.png",
        "bg_login_selectuser_mid.png", "bg_login_selectuser_mid.png", "bg_login_selectuser_mid.png",
        "bg_login_selectuser_mid.png", "bg_login_selectuser_bottom.png"}},
  };
  int uid = 2000;
  int saved = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accounts);
    for (; saved < c.accounts; ++saved) {
      ++uid;
      saveAccount(uid, "acc" + std::to_string(uid), "pw");
    }
    open();
    tap(screen->selectLoginUserButton);
    auto& table = *screen->mViewTableViewInSelectExistUserView;
    ASSERT_EQ(table.numberOfRowsInSection(0), static_cast<int>(c.images.size()));
    for (int row = 0; row < static_cast<int>(c.images.size()); ++row) {
      table.scrollToRowAtIndexPath({0, row}, ui::ScrollPosition::None, false);
      driver.settle();
      auto* cell = table.cellForRowAtIndexPath({0, row});
      ASSERT_NE(cell, nullptr) << row;
      auto* background = dynamic_cast<ui::ImageView*>(cell->backgroundView().get());
      ASSERT_NE(background, nullptr);
      ASSERT_NE(background->image(), nullptr);
      EXPECT_EQ(background->image()->resourceName(),
                ui::Image::named(c.images[static_cast<std::size_t>(row)])->resourceName())
          << "row " << row;
      EXPECT_TRUE(background->image()->isStretchable());
    }
    nav->popToRootViewControllerAnimated(false);
    driver.settle();
    screen.reset();
  }
}

TEST_F(LoginScreenAccounts, DeletingRowsRemovesTheAccountsAndTheLastClosesThePicker) {
  saveAccount(1001, "alice", "a1");
  saveAccount(1002, "bob", "b2");
  open();
  ASSERT_EQ(screen->userNameTextField->text(), "bob");
  tap(screen->selectLoginUserButton);
  auto& table = *screen->mViewTableViewInSelectExistUserView;
  ASSERT_TRUE(table.isEditing());

  // Deleting the account shown empties both fields and the stored password.
  ASSERT_TRUE(deleteRow(table, 1));  // alice: not shown
  EXPECT_EQ(screen->userNameTextField->text(), "bob");
  EXPECT_EQ(table.numberOfRowsInSection(0), 1);
  ASSERT_TRUE(deleteRow(table, 0));  // bob: shown
  EXPECT_EQ(screen->userNameTextField->text(), "");
  EXPECT_EQ(screen->passTextField->text(), "");
  EXPECT_TRUE(screen->realPassword.empty());
  EXPECT_TRUE(screen->mViewSelectExistUserView->hidden()) << "no account left: the picker closes";
  EXPECT_TRUE(accounts->GetAllLoginInfo()->empty());
  EXPECT_FALSE(accounts->GetLastLoginInfo());
  EXPECT_TRUE(net->logins.empty()) << "a delete logs nobody in";
  tap(screen->selectLoginUserButton);
  EXPECT_TRUE(screen->mViewSelectExistUserView->hidden()) << "nothing to pick";
}

// Every login answer: the toast, what happens to the password field, and whether the screen closes.
TEST_F(LoginScreenAccounts, LoginAnswerTable) {
  struct Case {
    int result;
    const char* toast;
    bool fieldEmptied;
  };
  const Case cases[] = {
      {3, "用户名或密码错误，请重试", true},
      {4, "用户名或密码错误，请重试", false},
      {5, "帐号被踢", false},
      {6, "帐号被禁用", false},
      {7, "帐号被冻结", false},
      {11, "密码错误次数过多，你可以尝试从绑定的邮箱或手机重置密码", false},
      {12, "密码错误次数过多，此帐号被锁定，1小时后解锁", false},
      {1, "登录失败", false},
      {2, "登录失败", false},
      {8, "登录失败", false},
      {9, "登录失败", false},
      {10, "登录失败", false},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    screen->passTextField->resignFirstResponder();
    screen->userNameTextField->setText("alice");
    screen->passTextField->setText("typed1");
    tap(screen->loginButton);
    ASSERT_NE(screen->spinner, nullptr);
    answerLogin(c.result);
    EXPECT_EQ(screen->spinner, nullptr);
    EXPECT_EQ(lastToast(), c.toast);
    EXPECT_EQ(screen->passTextField->text(), c.fieldEmptied ? "" : NewLoginController::kMask);
    EXPECT_EQ(screen->passTextField->isFirstResponder(), c.fieldEmptied);
    EXPECT_EQ(screen->realPassword.empty(), c.fieldEmptied);
    EXPECT_TRUE(onTop());
    EXPECT_FALSE(accounts->GetLastLoginInfo()) << "nothing saved";
    advance60();
    EXPECT_EQ(lastToast(), c.toast) << "the answer stopped the time-out";
  }
  // Results outside the table.
  for (int result : {13, 99, -1}) EXPECT_EQ(NewLoginController::loginFailureText(result), "登录失败") << result;
}

TEST_F(LoginScreenAccounts, SuccessSavesTheAccountOpensItsDatabaseAndClosesTheScreen) {
  open();
  screen->userNameTextField->setText("carol");
  screen->passTextField->setText("pa55word");
  tap(screen->loginButton);
  EXPECT_FALSE(std::filesystem::exists(accountFile("carol"))) << "no database for a name before its login succeeded";
  answerLogin(0, 3003);
  EXPECT_FALSE(onTop());
  EXPECT_EQ(host->pops, 1);
  EXPECT_EQ(host->reloads, 1);
  const auto saved = accounts->GetLastLoginInfo();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->name, "carol");
  EXPECT_EQ(saved->uid, 3003);
  EXPECT_EQ(saved->password, "pa55word");
  EXPECT_TRUE(std::filesystem::exists(accountFile("carol")));
  const auto others = std::filesystem::perms::group_all | std::filesystem::perms::others_all;
  EXPECT_EQ(std::filesystem::status(accountFile("pdata")).permissions() & others, std::filesystem::perms::none)
      << "the saved passwords' store is the owner's only";
  EXPECT_EQ(store->mDBFileDocName(), "carol");
  EXPECT_TRUE(store->IsUserInDB(3003)) << "the own row";
}

TEST_F(LoginScreenAccounts, AFailedLoginOfANewNameLeavesNoFileAndNoOtherAccountsRow) {
  saveAccount(1001, "alice", "a1");
  DBTUser row;
  row.uid = 1001;
  row.nickname = "Alice";
  ASSERT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, "alice"));
  ASSERT_TRUE(store->AddUser(row));
  ASSERT_TRUE(store->InitAndCopyDBFile(DBCenter::kTemplateName, DBCenter::kGuestName));
  open();
  tap(screen->loginButton);  // alice, as saved
  EXPECT_EQ(host->lastLoginUser()->name, "alice");
  ASSERT_TRUE(host->loginUser());
  EXPECT_EQ(host->loginUser()->userInfo.nickname, "Alice") << "a saved account's own row";
  answerLogin(4);
  screen->userNameTextField->setText("mallory");
  screen->passTextField->setText("guess1");
  tap(screen->loginButton);
  EXPECT_FALSE(host->lastLoginUser()) << "no saved account of that name";
  EXPECT_EQ(host->loginUser()->userInfo.uid, 0) << "alice's row is not shown for mallory";
  EXPECT_EQ(host->loginUser()->userInfo.nickname, "");
  answerLogin(4);
  EXPECT_FALSE(std::filesystem::exists(accountFile("mallory")));
  EXPECT_EQ(accounts->uid(), 0);
}

TEST_F(LoginScreenAccounts, LoadingReportsTheVisitAndRegistersForTheAccountAnswers) {
  open();
  EXPECT_EQ(host->entered, std::vector<std::string>{Utils::getMacAddress()});
  EXPECT_EQ(screen->registerButton->currentTitle(), Utils::getRegTextByPlatform());
  EXPECT_EQ(screen->mTitleLabel->text(), "登录");
  EXPECT_TRUE(host->didAutoLoginStatus());
}

// After a slide the page's first field takes the focus on the next turn, but only once a saved
// account was shown. A saved empty password is a password, as at start-up: its account is shown
// and counts for the focus.
TEST_F(LoginScreenAccounts, TheSlideFocusesThePageOnlyForASavedAccount) {
  struct Case {
    const char* name;
    std::optional<std::string> password;
  };
  const Case cases[] = {
      {"no saved account", std::nullopt},
      {"a saved password", std::string("a1")},
      {"a saved empty password", std::string("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.password) saveAccount(1001, "alice", *c.password);
    open();
    EXPECT_EQ(screen->userNameTextField->text(), c.password ? "alice" : "");
    // The refresh masks only a password that is not empty.
    EXPECT_EQ(screen->passTextField->text(), c.password && !c.password->empty() ? NewLoginController::kMask : "");
    if (c.password) {
      ASSERT_TRUE(host->lastLoginUser());
      EXPECT_EQ(host->lastLoginUser()->password, c.password);
    }
    tap(screen->forgetPassButton);
    tap(screen->mBackButton);
    EXPECT_EQ(screen->mViewCur, screen->mViewInputUserPass);
    EXPECT_EQ(screen->userNameTextField->isFirstResponder(), c.password.has_value());
    nav->popToRootViewControllerAnimated(false);
    driver.settle();
    screen.reset();
    host->setLastLoginUser(std::nullopt);
  }
}

TEST_F(LoginScreenAccounts, TheReturnKeyLogsIn) {
  open();
  ASSERT_TRUE(typeInto(screen->userNameTextField, "erin"));
  ASSERT_TRUE(typeInto(screen->passTextField, "secret1"));
  EXPECT_TRUE(input.pressReturn());
  driver.settle();
  ASSERT_EQ(net->logins.size(), 1u);
  EXPECT_EQ(net->logins[0].first, "erin");
  EXPECT_EQ(net->logins[0].second, std::optional<std::string>("secret1"));
}

TEST_F(LoginScreenAccounts, NamesThatCannotNameAFileAreRefused) {
  open();
  for (const char* name : {"../pdata", "a/b", ".hidden", "pdata", "__guest__", "x\\y"}) {
    SCOPED_TRACE(name);
    screen->userNameTextField->setText(name);
    screen->passTextField->setText("secret1");
    tap(screen->loginButton);
    EXPECT_EQ(lastToast(), "请输入正确的用户名");
  }
  EXPECT_TRUE(net->logins.empty());
  EXPECT_EQ(screen->spinner, nullptr);

  // A saved account of such a name, picked, is refused the same way, not silently.
  toaster->shown.clear();
  saveAccount(1001, "../pdata", "secret1");
  screen->refreshData();
  tap(screen->selectLoginUserButton);
  ASSERT_TRUE(input.selectRow(*screen->mViewTableViewInSelectExistUserView, {0, 0}));
  driver.settle();
  EXPECT_TRUE(screen->mViewSelectExistUserView->hidden());
  EXPECT_EQ(lastToast(), "请输入正确的用户名");
  EXPECT_TRUE(net->logins.empty());
}

TEST_F(LoginScreenAccounts, TimeOutAfterSixtySecondsAndALateAnswerStillCounts) {
  saveAccount(1001, "alice", "a1");
  open();
  tap(screen->loginButton);
  seconds(59.9);
  EXPECT_NE(screen->spinner, nullptr);
  EXPECT_TRUE(toasts().empty());
  seconds(0.1);
  EXPECT_EQ(screen->spinner, nullptr);
  EXPECT_EQ(toasts(), std::vector<std::string>{"连接超时"});
  EXPECT_EQ(net->logins.size(), 1u) << "the login is not cancelled";
  answerLogin(0, 1001);
  EXPECT_FALSE(onTop());
  EXPECT_EQ(accounts->GetLastLoginInfo()->name, "alice");
  EXPECT_EQ(toasts().size(), 1u);
}

TEST_F(LoginScreenAccounts, NoNetworkAlertsAndSendsNothing) {
  setRoute(std::nullopt);
  open();
  screen->userNameTextField->setText("alice");
  screen->passTextField->setText("secret1");
  for (auto button : {screen->loginButton, screen->registerButton}) {
    tap(button);
    ASSERT_EQ(driver.alerts().size(), 1u);
    EXPECT_EQ(driver.alerts()[0]->title(), "网络错误");
    EXPECT_EQ(driver.alerts()[0]->message(), "没有找到可用网络，请检查网络连接");
    EXPECT_TRUE(driver.pressAlertButton("确定"));
    driver.settle();
  }
  EXPECT_TRUE(net->logins.empty());
  EXPECT_EQ(host->oneKeyOverlays, 0);

  setRoute(ReachabilityFlag::kReachable);
  tap(screen->loginButton);
  biz->eventNotify(10001);
  driver.settle();
  EXPECT_NE(screen->spinner, nullptr) << "other link events are ignored";
  biz->eventNotify(10002);
  driver.settle();
  EXPECT_EQ(screen->spinner, nullptr);
  EXPECT_EQ(lastToast(), "没有找到可用网络，请检查网络连接");
}

// The person opened the screen while the saved account's automatic login was under way: its answer
// belongs to the tabs, not to this screen, which stays open for the person's own login.
TEST_F(LoginScreenAccounts, AnAnswerToALoginTheScreenDidNotStartLeavesItOpen) {
  saveAccount(1001, "alice", "a1");
  open();
  for (int result : {0, 3}) {
    SCOPED_TRACE(result);
    answerLogin(result, 1001);
    EXPECT_TRUE(onTop());
    EXPECT_EQ(host->pops, 0);
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(screen->passTextField->text(), NewLoginController::kMask) << "the saved password stays";
  }
  screen->userNameTextField->setText("bob");
  screen->passTextField->setText("b0bpass");
  tap(screen->loginButton);
  answerLogin(0, 2002);
  EXPECT_FALSE(onTop());
  EXPECT_EQ(accounts->GetLastLoginInfo()->name, "bob");
}

TEST_F(LoginScreenAccounts, AfterTheOneKeyOverlayASuccessfulLoginLeavesTheScreenOpen) {
  open();
  tap(screen->registerButton);
  EXPECT_EQ(host->oneKeyOverlays, 1);
  EXPECT_TRUE(screen->mIfOneKeyReg);
  screen->userNameTextField->setText("dave");
  screen->passTextField->setText("secret1");
  screen->doLoginWithUserPass();  // the overlay's own login, not the button's
  answerLogin(0, 4004);
  EXPECT_TRUE(onTop());
  EXPECT_EQ(accounts->GetLastLoginInfo()->name, "dave");
}

TEST_F(LoginScreenAccounts, LeavingAsAGuestResumesTheGuestLoginFirst) {
  biz->isBooting = false;
  biz->state.is_guest = true;
  open();
  EXPECT_FALSE(screen->mExitLoginViewButton->hidden());
  tap(screen->mExitLoginViewButton);
  EXPECT_FALSE(onTop());
  EXPECT_EQ(host->loginUserName(), "在线好友");
  EXPECT_FALSE(host->loginPassword());
  EXPECT_EQ(biz->userName, std::optional<std::string>("在线好友"));
  EXPECT_TRUE(biz->getAutoLogin());
  ASSERT_EQ(net->logins.size(), 1u);
  EXPECT_EQ(net->logins[0].first, "在线好友");
  EXPECT_FALSE(net->logins[0].second) << "a guest login";
}

// Leaving without a login of the screen's own: an account signed in, or its login under way (its
// password kept, the relogin on), is left exactly as it was, with no login sent; a client logged
// out (a switch of account, a refused attempt) logs in as the guest, so that no tab is left waiting
// for a login that never comes.
TEST_F(LoginScreenAccounts, LeavingKeepsTheAccountOrResumesTheGuest) {
  struct Case {
    const char* name;
    bool loggedIn;
    std::optional<std::string> password;
    bool relogin;
    bool guestAgain;
  };
  const Case cases[] = {
      {"signed in", true, std::string("secret"), true, false},
      {"the account's login under way", false, std::string("secret"), true, false},
      {"logged out by a switch of account", false, std::nullopt, false, true},
      {"a refused attempt", false, std::string("wrong"), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net->logins.clear();
    biz->isBooting = false;
    biz->state.is_guest = false;
    biz->userName = "alice";
    biz->password = c.password;
    biz->setAutoRelogin(c.relogin);
    biz->state.loginedSuccess = c.loggedIn;
    open();
    EXPECT_TRUE(screen->mExitLoginViewButton->hidden());
    tap(screen->mBackButton);
    EXPECT_FALSE(onTop());
    EXPECT_EQ(biz->state.is_guest, c.guestAgain);
    if (!c.guestAgain) {
      EXPECT_TRUE(net->logins.empty());
      EXPECT_EQ(biz->userName, std::optional<std::string>("alice"));
      EXPECT_EQ(biz->password, c.password);
      EXPECT_EQ(biz->state.loginedSuccess, c.loggedIn);
      continue;
    }
    EXPECT_EQ(host->loginUserName(), "在线好友");
    ASSERT_EQ(net->logins.size(), 1u);
    EXPECT_EQ(net->logins[0].first, "在线好友");
    EXPECT_FALSE(net->logins[0].second) << "a guest login";
  }
}

TEST_F(LoginScreenAccounts, PasswordsNeverReachTheLog) {
  ::zorva::test::LogTrap trap(dir.path() / "logs");
  saveAccount(1001, "alice", "Pw4Alice77");
  open();
  tap(screen->loginButton);
  answerLogin(3);
  screen->passTextField->setText("Pw4Retry88");
  tap(screen->loginButton);
  answerLogin(0, 1001);
  const std::string all = trap.everything();
  EXPECT_EQ(all.find("Pw4Alice77"), std::string::npos);
  EXPECT_EQ(all.find("Pw4Retry88"), std::string::npos);
}

}  // namespace
}  // namespace zorva::app::test
