// The application description: the window classes with their fixed event wiring, the start-up
// window, and the run of the program from start to the close of the main window.
#pragma once

#include "runtime/forms/form.h"
#include "ui/help_dialog/help_msg.h"
#include "ui/main_window/form1.h"

#include <array>

namespace vq::app {

using forms::Event;
using ui::BitTimingDetails;
using ui::Form1;
using ui::HelpMsg;

// Every event of Form1 that has a handler; no other event of the window or its controls does.
inline constexpr std::array<forms::EventBinding<Form1>, 12> kForm1EventWiring{{
    {"", Event::Load, &Form1::Form_Load},
    {"CpuFreq", Event::GotFocus, &Form1::CpuFreq_GotFocus},
    {"CpuFreq", Event::KeyPress, &Form1::CpuFreq_KeyPress},
    {"CpuFreq", Event::LostFocus, &Form1::CpuFreq_LostFocus},
    {"Baudrate", Event::GotFocus, &Form1::Baudrate_GotFocus},
    {"Baudrate", Event::KeyPress, &Form1::Baudrate_KeyPress},
    {"Baudrate", Event::LostFocus, &Form1::Baudrate_LostFocus},
    {"Calculate", Event::Click, &Form1::Calculate_Click},
    {"Info", Event::Click, &Form1::Info_Click},
    {"PrintMe", Event::Click, &Form1::PrintMe_Click},
    {"List1", Event::DblClick, &Form1::List1_DblClick},
    {"List1", Event::KeyPress, &Form1::List1_KeyPress},
}};

// Every event of HelpMsg that has a handler.
inline constexpr std::array<forms::EventBinding<HelpMsg>, 3> kHelpMsgEventWiring{{
    {"", Event::Load, &HelpMsg::Form_Load},
    {"HelpMsgOK", Event::Click, &HelpMsg::HelpMsgOK_Click},
    {"PrintMe", Event::Click, &HelpMsg::PrintMe_Click},
}};

// Every event of BitTimingDetails that has a handler.
inline constexpr std::array<forms::EventBinding<BitTimingDetails>, 15> kBitTimingDetailsEventWiring{{
    {"BusLength", Event::Change, &BitTimingDetails::BusLength_Change},
    {"NodeDelay", Event::Change, &BitTimingDetails::NodeDelay_Change},
    {"Sjw", Event::Change, &BitTimingDetails::Sjw_Change},
    {"Copy", Event::Click, &BitTimingDetails::Copy_Click},
    {"CopyAsC", Event::Click, &BitTimingDetails::CopyAsC_Click},
    {"HostController", Event::Change, &BitTimingDetails::HostController_Change},
    {"HostClock", Event::Change, &BitTimingDetails::HostClock_Change},
    {"CopyIpLink", Event::Click, &BitTimingDetails::CopyIpLink_Click},
    {"CopyHostRegisters", Event::Click, &BitTimingDetails::CopyHostRegisters_Click},
    {"CopyHostNetworkd", Event::Click, &BitTimingDetails::CopyHostNetworkd_Click},
    {"CopyHostPythonCan", Event::Click, &BitTimingDetails::CopyHostPythonCan_Click},
    {"CopyHostPcanBasic", Event::Click, &BitTimingDetails::CopyHostPcanBasic_Click},
    {"CheckBus", Event::Click, &BitTimingDetails::CheckBus_Click},
    {"OpenHostJson", Event::Click, &BitTimingDetails::OpenHostJson_Click},
    {"PasteHostJson", Event::Click, &BitTimingDetails::PasteHostJson_Click},
}};

// Settings of the Qt application that must be in place before the first widget exists: the
// names and version, the style, the window icon.
void PrepareApplication();

// Runs the program: the default instances of Form1, HelpMsg and BitTimingDetails exist for the
// whole run (a window of theirs only while loaded); Form1 is loaded and shown, and the one-thread
// event loop runs until the main window is closed. Returns the exit status.
int Run();

} // namespace vq::app
