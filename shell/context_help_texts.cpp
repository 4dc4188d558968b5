// The texts of roll-over context help (see context_help_texts.h).
#include "shell/context_help_texts.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "mixer/mixer_params.h"

namespace {

// Holds the help texts in constant tables and gives the lookups and formatting around them. A
// mixer control's channel type and parameter number go through MixerParamHelpEntry, or
// FullMixerParamHelpEntry for the Full mixer, and come out as an entry id. HelpEntryOf and
// HelpSectionOf turn ids into rows of kEntries and kSections, and the two Format functions write
// such rows as text into a buffer the caller owns. The tables are never modified and the functions
// keep no state between calls, so the only order needed is id first, then row, then text.
const HelpSection kSections[kHelpSectionCount] = {
    {"Navigation\n   Full View Mixer Window", "::full_view_mixer_window.htm"},
    {"Mixer\n   Routing And Signal Flow", "::routing_and_signal_flow.htm"},
    {"Mixer\n   Return / Aux Master Modules", "::return_aux_master_modules.htm"},
    {"Mixer\n   Output Modules", "::output_modules.htm"},
    {"Menus\n   Mixer Menu", "::mixer_menu.htm"},
    {"Navigation\n   Zoom View Mixer Window", "::zoom_view_mixer_window.htm"},
    {"Navigation\n   Exploded View Mixer Window", "::exploded_view_mixer_window.htm"},
    {"Navigation\n   Wide View Mixer Window", "::wide_view_mixer_window.htm"},
    {"Navigation\n   MultiTrack View Window", "::multitrack_view_window.htm"},
    {"MultiTrack View\n   MultiTrack Top Client Area", "::multitrack_top_client_area.htm"},
    {"MultiTrack View\n   MultiTrack Waveform Display Area", "::multitrack_waveform_display_ar.htm"},
    {"MultiTrack View\n   MultiTrack Editing And Control", "::multitrack_editing_and_contro1.htm"},
    {"MultiTrack View\n   MultiTrack Operation: Select Mode", "::multitrack_operation_select_mo.htm"},
    {"MultiTrack View\n   MultiTrack Operation: Offset Mode", "::multitrack_operation_offset_mo.htm"},
    {"MultiTrack View\n   MultiTrack Operation: Automation Mode", "::multitrack_operation_automatio.htm"},
    {"Recording\n   MultiTrack Record Setup", "::multitrack_record_setup.htm"},
    {"Menus\n   SMPTE / Midi Menu", "::smpte_midi_menu.htm"},
    {"Quick Reference Guide", "::quick_reference_guide.htm"},
    {"Regions View\n   Regions View Overview", "::regions_view_overview.htm"},
    {"Regions View\n   Regions View Top Client Area", "::regions_view_top_client_area.htm"},
    {"Regions View\n   Regions View Editing And Control", "::regions_view_editing_and_contr.htm"},
    {"Recording\n   Activating Record In The MultiTrack", "::activating_record_in_the_multi.htm"},
    {"SoundFile View\n   SoundFile View Top Client Area", "::soundfile_view_top_client_area.htm"},
    {"SoundFile View\n   SoundFile View Left Client Area", "::soundfile_view_left_client_are.htm"},
    {"SoundFile View\n   SoundFile View Editing And Control", "::soundfile_view_editing_and_con.htm"},
    {"SoundFile View\n   SoundFile View Record Setup", "::soundfile_view_record_setup.htm"},
    // FX Choices and the patch windows
    {"Effects View\n   Effects View Overview", "::effects_view_overview.htm"},
    {"Effects View\n   Effects View Top Client Area: FX Choices", "::effects_view_top_client_area_1.htm"},
    {"Effects View\n   Effects View Top Client Area: FX Patches", "::effects_view_top_client_area_f.htm"},
    {"Effects View\n   Effects View Editing And Control", "::effects_view_editing_and_contr.htm"},
    {"Library View\n   Library View Overview", "::library_view_overview.htm"},
    {"Library View\n   Library View Top Client Area", "::library_view_top_client_area.htm"},
    {"Library View\n   Library View Editing And Control", "::library_view_editing_and_contr.htm"},
    {"Automation Gallery View\n   Automation Gallery View Overview", "::automation_gallery_view_overvi.htm"},
    {"Automation Gallery View\n   Automation Gallery Top Client Area", "::automation_gallery_top_client_.htm"},
    {"Automation Gallery View\n   Automation Gallery Editing And Control", "::automation_gallery_editing_and.htm"},
    {"File View\n   File View Overview", "::file_view_overview.htm"},
    {"File View\n   File View Editing And Control", "::file_view_editing_and_control.htm"},
    {"Plug-Ins\n   DirectX And VST Plug-Ins", "::directx_vst_plug_ins.htm"},
    {"Control Track View\n   Control Track View Overview", "::control_track_view_overview.htm"},
    {"Control Track View\n   Control Track Top Client Area", "::control_track_top_client_area.htm"},
    {"Control Track View\n   Control Track View Editing And Control", "::control_track_view_editing_and.htm"},
};

// Marks entries whose manual section can't be fixed in the table because inputs, returns and
// outputs share the text. MixerTypeHelpSection gives the section for the channel type. "Mixer Mute
// Switch", for example, belongs to the routing topic on an input, but to the output modules topic
// on an output.
constexpr int kTyped = kHelpNoSection;   // the shared mixer entries: the channel type's section

// The seven entries of a patch window (kHelpFxPreClose ... kHelpFxPreListBox
// in order): its zone names begin with name; title is the window's, patch
// says which patch it lists.
#define FX_PATCH_HELP_ENTRIES(name, title, patch)                                                                  \
  {name " Close Zone", "{Left-Clicking} in this zone hides the " title " window.", kSecFxOverview},                 \
  {name " TitleBar",                                                                                              \
   "{Left-Dragging} the title bar moves the " title " window. The window lists the " patch " of the channel on "   \
   "the MultiTrack's HotTrack, named below the buttons.",                                                           \
   kSecFxOverview},                                                                                               \
  {name " Add Zone",                                                                                              \
   "{Left-Clicking} adds the plug-in selected in FX Choices to the patch, before the selected row (at the end "    \
   "when none is selected), and opens its editor; {Shift-Left-Clicking} adds it without opening the editor.",     \
   kSecFxPatchTopArea},                                                                                           \
  {name " Remove Zone", "{Left-Clicking} removes the selected plug-in from the patch.", kSecFxPatchTopArea},       \
  {name " Clear Zone",                                                                                            \
   "{Left-Clicking} removes every plug-in of the patch; of the patches of every selected channel when this one "  \
   "is selected, {Ctrl-Left-Clicking} of every channel's.",                                                        \
   kSecFxPatchTopArea},                                                                                           \
  {name " FX Zone", "{Left-Clicking} shows the FX Choices window.", kSecFxPatchTopArea},                           \
  {name " ListBox",                                                                                               \
   "The plug-ins of the patch in the order the sound passes them; a plug-in the session names but that is not "   \
   "installed shows as <<name>>. {Double-Clicking} a plug-in opens its editor; {Ctrl-Up} and {Ctrl-Down} move "    \
   "the selected plug-in up and down.",                                                                           \
   kSecFxEditing}

// Indexed directly by entry id, so row order must match the order of the kHelp ids: a row added,
// removed or moved without the same change to the ids shifts the text of every later control. Each
// FX_PATCH_HELP_ENTRIES use expands to seven rows, 21 for the three windows, so a row added inside
// the macro needs a new id in each of the three groups. The macro joins its arguments to the
// neighbouring strings at compile time, which works only with string literals. Line breaks inside
// texts are written as \r\n, and braces set off keys and mouse actions.
const HelpEntry kEntries[kHelpEntryCount] = {
    // Full mixer
    {"Full Mixer Close Zone",
     "{Left-Clicking} in this zone closes the Full Mixer window.\r\n\r\n{Right-Clicking} in this zone will lock the "
     "Full Mixer view and stop it from chasing channels as you move around the interface. A small padlock icon "
     "appears in this zone when the view is locked.",
     kSecFullMixer},
    {"Full Mixer TitleBar",
     "{Left-Dragging} the title bar moves the Full Mixer window. The title shows which part of the console the "
     "strips below belong to.",
     kSecFullMixer},
    {"Full Mixer Number Zone",
     "The short names of the strips (I-01 to O-08). {Left-Clicking} a name selects its strip; {Left-Dragging} "
     "across the band selects the strips it passes, which then move together. {Right-Clicking} clears the "
     "selection.",
     kSecFullMixer},
    {"Full Mixer Jump Zones",
     "{Left-Clicking} a jump zone makes the strip current and scrolls the Zoom and Exploded Mixers to that section "
     "of the channel.\r\n\r\n{Double-Clicking} it opens the section in the Exploded Mixer.",
     kSecFullMixer},
    {"Full Mixer Label Zone",
     "{Left-Clicking} here lets you type a label for the channel; {Enter} keeps it and {Esc} leaves it as it was.",
     kSecFullMixer},
    {"Full Mixer Solo Switch",
     "{Left-Clicking} solos the channel; the other channels are muted while any solo is on. {Left-Clicking} again "
     "releases the solo.",
     kSecRouting},
    {"Full Mixer Mute Switch", "{Left-Clicking} mutes or unmutes the channel.", kSecRouting},
    {"Full Mixer Fader",
     "{Left-Dragging} the fader sets the channel's level. {Right-Clicking} it returns the fader to 0 dB. With "
     "automation writing on, the moves are recorded.",
     kSecRouting},
    {"Full Mixer Aux Master Fader",
     "{Left-Dragging} sets the level of the aux master that feeds this return. {Right-Clicking} returns it to 0 dB.",
     kSecReturnModules},
    {"Full Mixer Meter Zones",
     "The channel's level meters. {Left-Clicking} a meter opens the menu of its peak hold and clip indicators.",
     kSecMixerMenu},
    // Zoom, Exploded and Wide mixers
    {"Zoom Mixer Close Zone",
     "{Left-Clicking} in this zone closes the Zoom Mixer window.\r\n\r\n{Right-Clicking} locks the view so that it "
     "no longer follows the current channel; the padlock shows while it is locked.",
     kSecZoomMixer},
    {"Zoom Mixer TitleBar", "{Left-Dragging} the title bar moves the Zoom Mixer window.", kSecZoomMixer},
    {"Zoom Mixer Number Zone",
     "The names and labels of the strips shown. {Left-Clicking} makes a strip current; {Right-Clicking} clears the "
     "selected strips.",
     kSecZoomMixer},
    {"Exploded Mixer Close Zone", "{Left-Clicking} in this zone closes the Exploded Mixer window.",
     kSecExplodedMixer},
    {"Exploded Mixer TitleBar", "{Left-Dragging} the title bar moves the Exploded Mixer window.", kSecExplodedMixer},
    {"Exploded Mixer Number Zone", "The name and label of the channel the Exploded Mixer shows.", kSecExplodedMixer},
    {"Wide Mixer Close Zone",
     "{Left-Clicking} in this zone closes the Wide Mixer window.\r\n\r\n{Right-Clicking} locks the view so that it "
     "no longer follows the current channel.",
     kSecWideMixer},
    {"Wide Mixer TitleBar", "{Left-Dragging} the title bar moves the Wide Mixer window.", kSecWideMixer},
    {"Wide Mixer Number Zone", "The name and label of the channel the Wide Mixer shows.", kSecWideMixer},
    // Shared mixer entries
    {"Mixer Aux Master Out",
     "{Left-Clicking} opens the menu of destinations for this aux master: Virtual (its own return) or an output "
     "pair of a device.",
     kTyped},
    {"Mixer Aux Popup Menu", "{Left-Clicking} opens the menu that sets all the aux sends of the channel at once.",
     kTyped},
    {"Mixer Aux-Send In Switch", "{Left-Clicking} switches the aux send on or off.", kTyped},
    {"Mixer Aux-Send Level",
     "{Left-Dragging} up or down sets the level sent to the aux bus. {Right-Clicking} returns it to its default.",
     kTyped},
    {"Mixer Aux-Send Pan",
     "{Left-Dragging} sets where the send sits between left and right. {Right-Clicking} centres it.", kTyped},
    {"Mixer Aux-Send Post Fader Switch",
     "{Left-Clicking} takes the send after the channel fader (on) or before it (off).", kTyped},
    {"Mixer Aux-Send Post Fx Switch",
     "{Left-Clicking} takes the send after the channel's post-fader plug-ins (on) or before them (off).", kTyped},
    {"Mixer Dynamics Compressor Attack",
     "{Left-Dragging} sets how fast the compressor reacts. {Right-Clicking} returns it to its default.", kTyped},
    {"Mixer Dynamics Compressor On Switch", "{Left-Clicking} switches the compressor in or out.", kTyped},
    {"Mixer Dynamics Compressor Ratio",
     "{Left-Dragging} sets how strongly levels above the threshold are reduced.", kTyped},
    {"Mixer Dynamics Compressor Release",
     "{Left-Dragging} sets how fast the compressor lets go once the level falls.", kTyped},
    {"Mixer Dynamics Compressor Threshold",
     "{Left-Dragging} sets the level above which the compressor works; the threshold shows over the meter while "
     "you drag.",
     kTyped},
    {"Mixer Dynamics EqHi", "{Left-Dragging} sets the high-cut filter of the dynamics key signal.", kTyped},
    {"Mixer Dynamics EqLo", "{Left-Dragging} sets the low-cut filter of the dynamics key signal.", kTyped},
    {"Mixer Dynamics Gain", "{Left-Dragging} sets the make-up gain after the compressor.", kTyped},
    {"Mixer Dynamics Gate Attack", "{Left-Dragging} sets how fast the gate opens.", kTyped},
    {"Mixer Dynamics Gate Floor", "{Left-Dragging} sets how far the closed gate lowers the signal.", kTyped},
    {"Mixer Dynamics Gate On Switch", "{Left-Clicking} switches the gate in or out.", kTyped},
    {"Mixer Dynamics Gate Release", "{Left-Dragging} sets how fast the gate closes.", kTyped},
    {"Mixer Dynamics Gate Reverse Switch",
     "{Left-Clicking} reverses the gate: it then lowers the signal while the key is above the threshold.", kTyped},
    {"Mixer Dynamics Gate Threshold", "{Left-Dragging} sets the key level at which the gate opens.", kTyped},
    {"Mixer Dynamics Key",
     "{Left-Clicking} opens the menu of key sources: Self, or another input channel that drives the dynamics.",
     kTyped},
    {"Mixer Dynamics Key Listen Switch",
     "{Left-Clicking} lets you hear the key signal in place of the channel, to set the key filters.", kTyped},
    {"Mixer Eq Frequency",
     "{Left-Dragging} sets the centre frequency of the band. {Right-Clicking} returns it to its default.", kTyped},
    {"Mixer Eq Gain",
     "{Left-Dragging} boosts or cuts the band. {Right-Clicking} returns it to 0 dB.", kTyped},
    {"Mixer Eq HiCut", "{Left-Dragging} sets the frequency of the high-cut filter.", kTyped},
    {"Mixer Eq HiCut Switch", "{Left-Clicking} switches the high-cut filter in or out.", kTyped},
    {"Mixer Eq In/Out Switch", "{Left-Clicking} switches the whole equaliser of the channel in or out.", kTyped},
    {"Mixer Eq LoCut", "{Left-Dragging} sets the frequency of the low-cut filter.", kTyped},
    {"Mixer Eq LoCut Switch", "{Left-Clicking} switches the low-cut filter in or out.", kTyped},
    {"Mixer Eq Q (Bandwidth)",
     "{Left-Dragging} sets how wide the band is. {Right-Clicking} returns it to its default.", kTyped},
    {"Mixer Eq Reset Switch", "{Left-Clicking} returns every band of the equaliser to its flat setting.", kTyped},
    {"Mixer Fader",
     "{Left-Dragging} the fader sets the channel's level; {Shift-Left-Dragging} moves it in fine steps. "
     "{Right-Clicking} returns it to 0 dB.",
     kTyped},
    {"Mixer Fader Inc/Dec Zone",
     "{Left-Clicking} above the middle of the zone raises the level by one step, below it lowers it by one step; "
     "holding the button repeats the step.",
     kTyped},
    {"Mixer Fader Scroll Zone",
     "{Left-Dragging} up or down in this zone moves the fader at a rate that grows with the distance dragged.",
     kTyped},
    {"Mixer Fader Taper",
     "While the custom fader taper is being edited, {Left-Dragging} a point of the taper moves it.", kTyped},
    {"Mixer Final Res Fx Switch",
     "{Left-Clicking} switches the output's final resolution plug-ins in or out.", kTyped},
    {"Mixer Input Attenuator",
     "{Left-Dragging} lowers the level that enters the channel. {Right-Clicking} returns it to 0 dB.", kTyped},
    {"Mixer Input Source",
     "{Left-Clicking} opens the menu of sources for the channel: its MultiTrack track or an input pair of a device.",
     kTyped},
    {"Mixer Label Zone",
     "{Left-Clicking} here lets you type a label for the channel; {Enter} keeps it and {Esc} leaves it as it was.",
     kTyped},
    {"Mixer Meter Zones",
     "The channel's level meters. {Left-Clicking} a meter opens the menu of its peak hold and clip indicators.",
     kTyped},
    {"Mixer Mono Switch",
     "{Left-Clicking} steps through the mono modes of the channel: off, both sides summed, or one side alone.",
     kTyped},
    {"Mixer Mute Switch", "{Left-Clicking} mutes or unmutes the channel.", kTyped},
    {"Mixer Out Assign Switch",
     "{Left-Clicking} sends the channel to this output (or device pair), or stops sending it there.", kTyped},
    {"Mixer Output XY Pan Switch",
     "{Left-Clicking} chooses which speaker position of the surround field this output feeds.", kTyped},
    {"Mixer Pan",
     "{Left-Dragging} sets where the channel sits between left and right. {Right-Clicking} centres it.", kTyped},
    {"Mixer Phase Reverse Switch",
     "{Left-Clicking} steps through the phase modes: off, both sides reversed, left only or right only.", kTyped},
    {"Mixer Post Fx Switch", "{Left-Clicking} switches the channel's post-fader plug-ins in or out.", kTyped},
    {"Mixer Pre Fx Switch", "{Left-Clicking} switches the channel's pre-fader plug-ins in or out.", kTyped},
    {"Mixer Return Input Source",
     "{Left-Clicking} opens the menu of sources for the return: Virtual (its aux master) or an input pair of a "
     "device.",
     kTyped},
    {"Mixer Solo Switch",
     "{Left-Clicking} solos the channel; the other channels are muted while any solo is on.", kTyped},
    {"Mixer Swap LR Switch", "{Left-Clicking} swaps the left and right sides of the channel.", kTyped},
    {"Mixer XY Pan",
     "{Left-Dragging} the pointer places the channel in the surround field. {Right-Clicking} centres it.", kTyped},
    {"Mixer XY Pan Center", "{Left-Dragging} sets how much of the channel goes to the centre speaker.", kTyped},
    {"Mixer XY Pan In Switch", "{Left-Clicking} switches the surround panner in or out.", kTyped},
    {"Mixer XY Pan Node Switch",
     "{Left-Clicking} a node sends the channel to that speaker position of the surround field.", kTyped},
    {"Mixer XY Pan Sub", "{Left-Dragging} sets how much of the channel goes to the sub-woofer.", kTyped},
    // MultiTrack
    {"MultiTrack Close Zone", "{Left-Clicking} in this zone hides the MultiTrack window.", kSecMtWindow},
    {"MultiTrack TitleBar",
     "{Left-Dragging} the title bar moves the MultiTrack window. The title shows the session's name, sample rate, "
     "bits and dither.",
     kSecMtWindow},
    {"MultiTrack Track Locator Zone",
     "{Left-Clicking} opens the track locator menu, which brings a track to the top of the view.", kSecMtWindow},
    {"MultiTrack Mixer Link Zones",
     "{Left-Clicking} one of the eight buttons beside the rows scrolls the Zoom and Exploded Mixers to that "
     "section of the HotTrack's channel strip; {Double-Clicking} the Faders button opens the Exploded Mixer "
     "beside the MultiTrack.",
     kSecMtWindow},
    {"MultiTrack Transport Play Button",
     "{Left-Clicking} plays the session from the MultiTrack cursor; {Space} does the same. {Right-Clicking} "
     "switches Live Input on or off.",
     kSecMtTopArea},
    {"MultiTrack Transport Stop Button", "{Left-Clicking} stops play or record. {Space} also stops.", kSecMtTopArea},
    {"MultiTrack Transport PlayLoop Button", "{Left-Clicking} plays the marked area over and over until stopped.",
     kSecMtTopArea},
    {"MultiTrack Transport PlayMark Button", "{Left-Clicking} plays the marked area once.", kSecMtTopArea},
    {"MultiTrack Transport AutoRewind Button",
     "{Left-Clicking} switches auto-rewind: when on, a stopped play or record puts the cursor back where it "
     "started.",
     kSecMtTopArea},
    {"MultiTrack Record Button",
     "{Left-Clicking} arms the track for recording, or disarms it: its input gets a meter in the Record window "
     "and the Record-Remote Transport opens. Not while the engine streams.",
     kSecMtRecordSetup},
    {"MultiTrack Wave Display Switch",
     "{Left-Clicking} shows or hides the waveforms in the MT entries ({W}). {Right-Clicking} shows or hides the "
     "automation lines.",
     kSecMtTopArea},
    {"MultiTrack Zoom Buttons",
     "{Left-Clicking} the left button zooms in, the right button zooms out; each stays pressed while held. "
     "{Right-Clicking} either opens the zoom menu. The numeric keypad keys also set the zoom.",
     kSecMtTopArea},
    {"MultiTrack Select Mode Switch",
     "{Left-Clicking} switches Select Mode: clicks then select MT entries for moves and edits instead of placing "
     "the cursor. {Right-Clicking} turns Select Mode on and opens the select group menu.",
     kSecMtSelectMode},
    {"MultiTrack Offset Mode Switch",
     "{Left-Clicking} switches Offset Mode: while it is on, moves of the mixer controls become offsets to the "
     "channels' automation ({Shift-Left-Clicking} on: relative offsets); switching it off applies them as one "
     "undo step. {Right-Clicking} while it is on ends it and drops the offsets.",
     kSecMtOffsetMode},
    {"MultiTrack Automation Mode Switch",
     "{Left-Clicking} switches Automation Mode and automation writing on or off. {Shift-Left-Clicking} disables "
     "all automation or enables it again (a red cross shows while disabled). {Right-Clicking} opens the automation "
     "type filter menu.",
     kSecMtAutomationMode},
    {"MultiTrack Solo Mode Light",
     "Lit while any channel is soloed. {Left-Clicking} clears every solo, or when none is on, makes the solo "
     "follow the HotTrack.",
     kSecMtTopArea},
    {"MultiTrack Locate Point Zones",
     "{Left-Clicking} a locate point moves the cursor to it; {Shift-Left-Clicking} stores the cursor there. The "
     "last button opens the locate points menu.",
     kSecMtTopArea},
    {"MultiTrack Sync Light",
     "Lit while the program follows or sends sync. {Left-Clicking} switches the sync mode chosen in the SMPTE / "
     "Midi menu.",
     kSecSmpteMidiMenu},
    {"MultiTrack Position Readout Zone",
     "The cursor's position in the time mode. While the engine is idle, {Left-Clicking} lets you type a SMPTE "
     "position (SMPTE mode) or a tempo position (tempo mode) to go to. {Right-Clicking} returns to the previous "
     "time mode.",
     kSecMtTopArea},
    {"MultiTrack Grid Zone",
     "The snap-to-grid size. {Left-Clicking} opens the grid size setting of the time mode (and turns snap on); "
     "{Right-Clicking} switches snap-to-grid on or off. Not while the engine streams.",
     kSecMtEditing},
    {"MultiTrack Marked Time / Relative Time Readout Zone",
     "The length of the marked area, or the time from the mark while a drag runs.", kSecMtTopArea},
    {"MultiTrack MT-Load Display",
     "How much of the time the mixing engine takes while the transport runs, in percent (00 while idle).",
     kSecMtTopArea},
    {"MultiTrack Src-Load Display",
     "How far the disk streaming of the MT entries is behind while playing, in percent of the read-ahead (00 "
     "when it keeps up; 99 when a track has almost run dry).",
     kSecMtTopArea},
    {"MultiTrack TimeLine Ruler",
     "{Left-Clicking} places the cursor (during play it restarts the play there); {Left-Dragging} marks an area, "
     "{Shift} keeping its length. {Double-Clicking} centres the view on the cursor. {Right-Clicking} clears the "
     "marks.",
     kSecMtWaveArea},
    {"MultiTrack Section Jump Zones",
     "{Left-Clicking} jumps the rows to the inputs, the returns or the outputs.", kSecMtWindow},
    {"MultiTrack Wave Display",
     "{Left-Clicking} in the HotTrack's row places the cursor; in another track's row it makes that track the "
     "HotTrack, and a second click places the cursor. {Left-Dragging} moves the cursor with the mouse. A quick {Right-Click} starts or stops play; {Right-Dragging} scrolls the view. {Double-Clicking} "
     "an entry can open it in the SoundFile view.",
     kSecMtWaveArea},
    {"MultiTrack Entry",
     "An MT entry: a part of a Region placed on the track. {Shift-Left-Dragging} moves it in time, "
     "{Ctrl-Left-Dragging} to another track. In Select Mode {Left-Clicking} selects it, {Left-Dragging} adds the "
     "entries passed over, and the Shift and Ctrl drags move every selected entry. {Alt-Left-Dragging} an edge moves it. {Alt-Right-Clicking} opens its properties menu.",
     kSecMtEditing},
    {"MultiTrack Number Zone",
     "The track's number. {Left-Clicking} selects the track ({Left-Dragging} selects more); {Shift-Left-Dragging} "
     "moves the track to another row; {Ctrl-Left-Clicking} resets the track order. {Right-Clicking} clears the "
     "track selection.",
     kSecMtWindow},
    {"MultiTrack Label Zone",
     "{Left-Clicking} lets you type the track's label; {Ctrl-Left-Clicking} labels the following tracks in turn. "
     "{Right-Clicking} opens the track header menu.",
     kSecMtWindow},
    {"MultiTrack Return To Zero (RTZ) Zone",
     "{Left-Clicking} moves the cursor to the start of the session (not while the engine streams).",
     kSecQuickReference},
    // Regions
    {"Regions Close Zone", "{Left-Clicking} in this zone hides the Regions window.", kSecRegionsOverview},
    {"Regions TitleBar",
     "{Left-Dragging} the title bar moves the Regions window. The title counts the Regions listed and, with RAM "
     "preloading on, how much of the PeakData (P) and of the Region audio (N) is held in RAM.",
     kSecRegionsOverview},
    {"Regions Insert To MT Zone",
     "{Left-Clicking} adds the selected Regions to the MultiTrack at the cursor, on the HotTrack and the tracks "
     "below it.\r\n\r\n{Alt-Left-Clicking} inserts the Region as an MT entry at the cursor, moving the entries "
     "behind it on.",
     kSecRegionsTopArea},
    {"Regions Group Zone",
     "{Left-Clicking} opens the Region group menu: choose the group whose Regions the list shows, or All Regions. "
     "The name of the group shown stands to the right of the button.",
     kSecRegionsTopArea},
    {"Regions ListBox",
     "The Regions of the session. {Left-Clicking} selects a Region; {Double-Clicking} opens it in the SoundFile "
     "view; {Left-Dragging} it onto a track places it there.",
     kSecRegionsEditing},
    // Record
    {"Record Close Zone",
     "{Left-Clicking} in this zone hides the Record window.\r\n\r\n{Right-Clicking} locks the view so that it no "
     "longer scrolls to the HotTrack's meter; the padlock shows while it is locked.",
     kSecMtRecordSetup},
    {"Record TitleBar", "{Left-Dragging} the title bar moves the Record window.", kSecMtRecordSetup},
    {"Record Track Zone",
     "The track this meter records onto. {Left-Clicking} opens the menu of input tracks to move the meter to "
     "another track (armed tracks are greyed).",
     kSecMtRecordSetup},
    {"Record Input Zone",
     "The input the meter records. {Left-Clicking} opens the menu of sources: a stereo pair or one side of an input "
     "device, or the output of a mixer channel.",
     kSecMtRecordSetup},
    {"Record Meter Zone",
     "The input level of the armed track. {Left-Clicking} opens the menu that clears the peak and clip indicators.",
     kSecMtRecordSetup},
    // Record-Remote Transport
    {"Record Remote Record Button",
     "{Left-Clicking} records the armed tracks: at once, or during SRP play punches in (while it blinks it waits for "
     "the automatic punch-in point; {Left-Clicking} again punches in now).",
     kSecRecordInMt},
    {"Record Remote Record/Ready Button",
     "{Left-Clicking} starts Record Ready: the armed inputs are metered and can be heard, nothing is recorded.",
     kSecRecordInMt},
    {"Record Remote Stop Button", "{Left-Clicking} stops recording, SRP play and Record Ready.", kSecRecordInMt},
    {"Record Remote SRP Button",
     "{Left-Clicking} starts simultaneous record and playback: the MultiTrack plays while the armed inputs are "
     "captured, and the Record button punches in and out. During a take {Left-Clicking} it punches out.",
     kSecRecordInMt},
    {"Record Remote Retake Zone",
     "{Left-Clicking} opens the ReTake menu: throw away the last take, everything recorded after the cursor, or all "
     "of it, and set the Multi-Take Loop Record count.",
     kSecMtRecordSetup},
    {"Record Remote Setup Zone",
     "{Left-Clicking} opens Record Setup: the record sample rate, bits and packing, and the record file names.",
     kSecMtRecordSetup},
    // SoundFile
    {"SoundFile Close Zone", "{Left-Clicking} in this zone hides the SoundFile window and its sample information.",
     kSecSfTopArea},
    {"SoundFile TitleBar",
     "{Left-Dragging} the title bar moves the SoundFile window; the title names the file shown, its rate, format "
     "and length.",
     kSecSfTopArea},
    {"SoundFile Lock Zone",
     "{Left-Clicking} locks the zoom: while the lock shows, opening a Region keeps the zoom, the vertical scale and "
     "the output device, and closing a file keeps the zoom.",
     kSecSfTopArea},
    {"SoundFile Out Zone",
     "The output device the SoundFile view plays on (D-01S to D-08S). {Left-Clicking} opens the menu of the output "
     "devices; not while the engine runs.",
     kSecSfTopArea},
    {"SoundFile Record Button",
     "{Left-Clicking} arms recording into the SoundFile view (when no track is armed) or disarms it. "
     "{Ctrl-Left-Clicking} arms it from the record template; {Shift} first resets the record input levels. Not "
     "while the engine runs.",
     kSecSfRecordSetup},
    {"SoundFile Mark Begin Button",
     "{Left-Clicking} sets the begin mark at the cursor ({B}); with {Shift} the end mark moves by as much. "
     "{Ctrl-Left-Clicking} marks the whole file.",
     kSecSfTopArea},
    {"SoundFile Mark End Button",
     "{Left-Clicking} sets the end mark at the cursor ({E}); with {Shift} the begin mark moves by as much. "
     "{Ctrl-Left-Clicking} marks the whole file.",
     kSecSfTopArea},
    {"SoundFile Zoom-In Button",
     "{Left-Clicking} zooms in one step around the cursor, down to single samples drawn up to 128 pixels apart. "
     "{Right-Clicking} opens the zoom menu.",
     kSecSfTopArea},
    {"SoundFile Zoom-Out Button",
     "{Left-Clicking} zooms out one step around the cursor. {Right-Clicking} opens the zoom menu.", kSecSfTopArea},
    {"SoundFile Zoom-In Full Button", "{Left-Clicking} zooms to one sample per pixel around the cursor.",
     kSecSfTopArea},
    {"SoundFile Zoom-Out Full Button", "{Left-Clicking} zooms out so that the whole file fits the window.",
     kSecSfTopArea},
    {"SoundFile Up Button",
     "{Left-Clicking} magnifies the waveform vertically one step ({Shift-PgUp}); {Ctrl-Left-Clicking} magnifies it "
     "all the way.",
     kSecSfTopArea},
    {"SoundFile Down Button",
     "{Left-Clicking} reduces the waveform's vertical magnification one step ({Shift-PgDn}); {Ctrl-Left-Clicking} "
     "returns it to full scale.",
     kSecSfTopArea},
    {"SoundFile 0db Button", "{Left-Clicking} returns the vertical scale to full scale, 0 dB at the lane edges.",
     kSecSfTopArea},
    {"SoundFile TimeLine Ruler",
     "{Left-Clicking} places the cursor in the file; {Left-Dragging} marks an area, or moves the nearer mark of an "
     "area already marked ({Shift} keeps its length, {Ctrl} marks the whole file). {Right-Clicking} clears the "
     "marks.",
     kSecSfEditing},
    {"SoundFile Wave Display",
     "{Left-Clicking} places the cursor; during play it restarts the play there, during loop play it moves the "
     "nearer mark. {Shift-Left-Dragging} while zoomed in draws samples with the pencil. {Alt-Left-Dragging} the "
     "marked area drops it into the MultiTrack. A quick {Right-Click} starts or stops play.",
     kSecSfEditing},
    {"SoundFile Sample Info View",
     "The SoundFile meters. {Left-Clicking} here opens the sample information window: the value of the sample "
     "under the cursor in decimal, hex, dB and percent of full scale, for each channel.",
     kSecSfLeftArea},
    {"SoundFile Sample Info Close Zone", "{Left-Clicking} in this zone closes the sample information window.",
     kSecSfLeftArea},
    {"SoundFile Sample Info TitleBar",
     "{Left-Dragging} the title bar moves the sample information window; the title gives the file's bits.",
     kSecSfLeftArea},
    // FX Choices
    {"FX Choices Close Zone", "{Left-Clicking} in this zone hides the FX Choices window.", kSecFxOverview},
    {"FX Choices TitleBar",
     "{Left-Dragging} the title bar moves the FX Choices window; the title counts the installed plug-ins.",
     kSecFxOverview},
    {"FX Choices Group Zone",
     "{Left-Clicking} the Group button opens the group menu: add the selected plug-ins to a group, remove them "
     "from one, clear or rename a group, make the shown group the one shown at start, or show all plug-ins or one "
     "group. The box below names the group shown.",
     kSecFxChoicesTopArea},
    {"FX Choices ListBox",
     "The plug-ins you can put into a patch, each with its kind: {VEK} native, {DX} DirectX, {VST} VST. "
     "{Left-Clicking} selects one; {Shift-Left-Clicking} and {Ctrl-Left-Clicking} select several for the group "
     "menu. The Add button of a patch window adds the one selected.",
     kSecFxEditing},
    // The Pre, Post and F-Res patch windows
    FX_PATCH_HELP_ENTRIES("FX Pre Patch", "FX Pre Patches", "Pre patch (before the channel's sends)"),
    FX_PATCH_HELP_ENTRIES("FX Post Patch", "FX Post Patches", "Post patch (after the channel's fader)"),
    FX_PATCH_HELP_ENTRIES("FX Final Resolution Patch", "FX F-Res Patches",
                          "F-Res patch (the output's final resolution, last before the device)"),
    // Control Track view
    {"Control Track Close Zone", "{Left-Clicking} in this zone hides the Control Track window.", kSecCtOverview},
    {"Control Track TitleBar",
     "{Left-Dragging} the title bar moves the Control Track window. The title counts the cues of the session.",
     kSecCtOverview},
    {"Control Track Built-In Commands Zone",
     "{Left-Clicking} opens the list of commands; the one chosen is added at the MultiTrack cursor through the "
     "command entry popup (name, parameter data, trigger note).",
     kSecCtTopArea},
    {"Control Track Custom Commands Zone",
     "{Left-Clicking} opens the custom command list: add the selected cue to it, add a kept command at the "
     "MultiTrack cursor, or remove one by choosing it with {Shift} held.",
     kSecCtTopArea},
    {"Control Track Link Zone", "{Left-Clicking} shows the Control Track row at the top of the MultiTrack.",
     kSecCtTopArea},
    {"Control Track Options Zone",
     "{Left-Clicking} opens the options: Output Bypass, the MIDI receive trigger and its channel, the global "
     "Play/SRP and Stop trigger notes and the cue base name.",
     kSecCtTopArea},
    {"Control Track ListBox",
     "One line per cue. {Left-Clicking} a cue locates the MultiTrack cursor to it ({Alt} marks the way there); "
     "{Double-Clicking} changes it; {Delete} removes the selected cues; {Enter} and {Space} start the play.",
     kSecCtEditing},
    // Library
    {"Library Close Zone", "{Left-Clicking} in this zone hides the Library window.", kSecLibraryOverview},
    {"Library TitleBar",
     "{Left-Dragging} the title bar moves the Library window. The title shows how many items are listed and the "
     "session file or folder they come from.",
     kSecLibraryOverview},
    {"Library File Zone",
     "{Left-Clicking} opens the Library menu: open another session's Regions (a library EDL) or a folder of .wav "
     "files, add or insert the selected items on the MultiTrack, clear or refresh the window.",
     kSecLibraryTopArea},
    {"Library Group Zone",
     "{Left-Clicking} chooses which Region group of the library EDL is listed; the plate beside it names the "
     "group shown.",
     kSecLibraryTopArea},
    {"Library Import Zone",
     "{Left-Clicking} copies the audio of the selected items into one new sound file and adds a Region of each "
     "to the session.",
     kSecLibraryTopArea},
    {"Library Link Zone",
     "{Left-Clicking} adds the selected items to the session as Regions of their own files, without placing them.",
     kSecLibraryTopArea},
    {"Library ListBox",
     "The items of the library. {Space} or {Right-Clicking} plays the selected item; {Double-Clicking} opens it "
     "in the SoundFile view; {Insert} adds the selected items on the tracks from the HotTrack down at the "
     "cursor, {Ctrl-Insert} one after another on the HotTrack, {Shift-Insert} inserts them; {Alt-Left-Dragging} "
     "an item onto a track places it there.",
     kSecLibraryEditing},
    // Automation Gallery
    {"Automation Gallery Close Zone", "{Left-Clicking} in this zone hides the Automation Gallery window.",
     kSecGalleryOverview},
    {"Automation Gallery TitleBar",
     "{Left-Dragging} the title bar moves the Automation Gallery window; the title names the folder listed.",
     kSecGalleryOverview},
    {"Automation Gallery File Zone",
     "{Left-Clicking} opens the gallery menu: choose the folder of automation presets, save the HotTrack's marked "
     "automation as a preset, or clear the window.",
     kSecGalleryTopArea},
    {"Automation Gallery Insert To MT Zone",
     "{Left-Clicking} inserts the selected preset on the HotTrack at the cursor, or stretched into the marked "
     "area when there is one.",
     kSecGalleryTopArea},
    {"Automation Gallery ListBox",
     "The automation presets of the folder; the pane beside the list shows the selected one. {Double-Clicking} "
     "or {Insert} inserts it on the HotTrack.",
     kSecGalleryEditing},
    // File view
    {"File View Close Zone",
     "{Left-Clicking} in this zone hides the File view and gives the other views back; when an entry was "
     "moved or renamed the session is saved first.",
     kSecFileViewOverview},
    {"File View TitleBar",
     "{Left-Dragging} the title bar moves the File view; the title shows how many files the session refers to.",
     kSecFileViewOverview},
    {"File View Menu Zone",
     "{Left-Clicking} opens the File view menu: move or rename the selected files with their entries, change "
     "only the entries, rebuild their PeakData or delete the entries.",
     kSecFileViewEditing},
    {"File View ListBox",
     "Every file of the session: its rate, format, length and path. \"Audio#\" marks a file no Region uses, "
     "\"Audio*\" a file that cannot be found. The commands of the menu work on the selected lines.",
     kSecFileViewEditing},
    // DirectX property windows and VST editor frames
    {"DirectX PlugIn Close Zone", "{Left-Clicking} in this zone hides the plug-in's window; the plug-in keeps running.",
     kSecPlugInFrames},
    {"DirectX PlugIn Bypass Zone",
     "{Left-Clicking} bypasses the plug-in or takes it back in; the button shows pressed while it is bypassed.",
     kSecPlugInFrames},
    {"DirectX PlugIn Options Zone",
     "{Left-Clicking} opens the plug-in's menu: its built-in presets, open and save a .dxp preset, keep the window "
     "on top.",
     kSecPlugInFrames},
    {"DirectX PlugIn Page Zone",
     "The property page shown and how many the plug-in has. {Left-Clicking} opens the list of its pages.",
     kSecPlugInFrames},
    {"VST PlugIn Close Zone", "{Left-Clicking} in this zone hides the editor; the plug-in keeps running.",
     kSecPlugInFrames},
    {"VST PlugIn Bypass Zone",
     "{Left-Clicking} bypasses the plug-in or takes it back in (its latency is given back while it is bypassed).",
     kSecPlugInFrames},
    {"VST PlugIn Options Zone",
     "{Left-Clicking} opens the plug-in's menu: the MIDI-in port, the multi-outs, its programs, open and save a "
     ".vsp preset, keep on top, disable, and the latency it reports or the one you type.",
     kSecPlugInFrames},
};

// A run of parameter numbers that shows one entry.
struct ParamRange {
  // Both ends are inclusive, so a single parameter is written with first equal to last, as in {20,
  // 20, ...}, and {74, 97, ...} covers 24 numbers. The third value is a kHelp entry id, which is
  // an index into kEntries and not a section.
  int first, last, entry;
};

// Parameters of an input channel. The gaps 5 to 19 and 44 to 73 are deliberate: those numbers
// repeat in a fixed pattern and MixerParamHelpEntry works them out before it looks here, so rows
// for them would have no effect. Number 40 has no row and gives kHelpNone. The row for -1 isn't a
// real parameter number; it stands for the aux popup menu, and only input channels have it. The
// ranges don't overlap, so the order of the rows doesn't matter.
const ParamRange kInputParams[] = {
    {0, 0, kHelpMixInputSource}, {1, 1, kHelpMixInputAttenuator}, {2, 2, kHelpMixPhase}, {3, 3, kHelpMixSwapLR},
    {4, 4, kHelpMixMono}, {20, 20, kHelpMixEqHiCut}, {21, 21, kHelpMixEqLoCut}, {22, 22, kHelpMixEqHiCutSw},
    {23, 23, kHelpMixEqLoCutSw}, {24, 24, kHelpMixEqReset}, {25, 25, kHelpMixEqInOut}, {26, 26, kHelpMixDynKey},
    {27, 27, kHelpMixDynEqHi}, {28, 28, kHelpMixDynEqLo}, {29, 29, kHelpMixDynKeyListen},
    {30, 30, kHelpMixGateAttack}, {31, 31, kHelpMixGateRelease}, {32, 32, kHelpMixGateFloor},
    {33, 33, kHelpMixGateThreshold}, {34, 34, kHelpMixGateOn}, {35, 35, kHelpMixCompAttack},
    {36, 36, kHelpMixCompRelease}, {37, 37, kHelpMixCompRatio}, {38, 38, kHelpMixCompThreshold},
    {39, 39, kHelpMixDynGain}, {41, 41, kHelpMixCompOn}, {42, 42, kHelpMixPreFx}, {43, 43, kHelpMixPostFx},
    {-1, -1, kHelpMixAuxPopup}, {74, 97, kHelpMixOutAssign}, {98, 98, kHelpMixXYPan}, {99, 99, kHelpMixXYPanSub},
    {100, 100, kHelpMixXYPanCenter}, {101, 101, kHelpMixXYPanIn}, {102, 102, kHelpMixSolo},
    {103, 103, kHelpMixMute}, {104, 104, kHelpMixPan}, {105, 105, kHelpMixLabel}, {106, 106, kHelpMixFader},
    {107, 108, kHelpMixMeters}, {109, 109, kHelpMixGateReverse}, {110, 117, kHelpMixXYPanNode},
    {118, 118, kHelpMixFaderTaper},
};
// Parameters of a return strip, which carries two sets of the same controls: pan, label, fader and
// meters appear at 3 to 7 and again at 45 to 49, and both sets share the same entries here. The
// Full mixer does tell them apart, since kFullParams gives fader 5 the aux master text and fader
// 47 the ordinary one. Numbers 1 and 2 have no row and give kHelpNone.
const ParamRange kRtnParams[] = {
    {0, 0, kHelpMixAuxMasterOut}, {3, 3, kHelpMixPan}, {45, 45, kHelpMixPan}, {4, 4, kHelpMixLabel},
    {46, 46, kHelpMixLabel}, {5, 5, kHelpMixFader}, {47, 47, kHelpMixFader}, {6, 7, kHelpMixMeters},
    {48, 49, kHelpMixMeters}, {8, 8, kHelpMixReturnSource}, {9, 9, kHelpMixInputAttenuator},
    {10, 10, kHelpMixPhase}, {11, 11, kHelpMixSwapLR}, {12, 12, kHelpMixMono}, {13, 13, kHelpMixPreFx},
    {14, 14, kHelpMixPostFx}, {15, 38, kHelpMixOutAssign}, {39, 39, kHelpMixXYPan}, {40, 40, kHelpMixXYPanSub},
    {41, 41, kHelpMixXYPanCenter}, {42, 42, kHelpMixXYPanIn}, {43, 43, kHelpMixSolo}, {44, 44, kHelpMixMute},
    {50, 57, kHelpMixXYPanNode},
};
// Parameters of an output channel. The rows cover 0 to 40 without a gap, so a number outside that
// span is the only way to get kHelpNone for an output. The 24 assign switches sit at 4 to 27 here,
// at 15 to 38 on a return and at 74 to 97 on an input, so a number means nothing without its
// channel type.
const ParamRange kOutputParams[] = {
    {0, 0, kHelpMixMono}, {1, 1, kHelpMixPreFx}, {2, 2, kHelpMixPostFx}, {3, 3, kHelpMixFinalResFx},
    {4, 27, kHelpMixOutAssign}, {28, 33, kHelpMixOutputXYPan}, {34, 34, kHelpMixPan}, {35, 35, kHelpMixLabel},
    {36, 36, kHelpMixFader}, {37, 38, kHelpMixMeters}, {39, 39, kHelpMixSolo}, {40, 40, kHelpMixMute},
};

// Takes the table as a reference to an array, so N is deduced and the loop covers exactly the rows
// present; a row can be added without updating a count. It would not compile with a plain pointer,
// which has lost the length.
template <size_t N>
int FindParam(const ParamRange (&table)[N], int parameter) {
  // A linear search that returns the first range holding the number. With the input table, 80 lies
  // within 74 to 97 and gives kHelpMixOutAssign. If a new range overlapped an existing one, the
  // earlier row would win, so keep the ranges apart or put the narrower one first.
  for (const ParamRange& r : table)
    if (parameter >= r.first && parameter <= r.last) return r.entry;
  // Reached when the number falls into a gap or outside the table, such as 1 on a return, or -1 on
  // a return or output. Callers pass this result on unchanged, so it also means "no help" to
  // whoever called MixerParamHelpEntry.
  return kHelpNone;
}

// The Full mixer's own entries, by type; section kHelpNoSection = the entry's own.
struct FullParam {
  // Matches one exact parameter, not a range, so a pair of meters needs two rows. The section
  // stands beside the entry because one Full mixer text serves several channel types, each with
  // its own manual topic; the value here is handed to the caller in place of the section stored in
  // kEntries.
  int type, parameter, entry, section;
};
// The numbers are the same ones the ParamRange tables use, so a renumbered control has to change
// in both places: the fader is 106 on an input, 47 on a return and 36 on an output. Solo, mute and
// fader rows lead to the topic of their channel type, whereas labels lead to the Full mixer topic
// and meters to the mixer menu topic whatever the type. Controls without a row, such as the input
// pan at 104, have no Full mixer help even though kInputParams knows them.
const FullParam kFullParams[] = {
    {kMixerInput, 102, kHelpFullSolo, kSecRouting},
    {kMixerInput, 103, kHelpFullMute, kSecRouting},
    {kMixerInput, 106, kHelpFullFader, kSecRouting},
    {kMixerInput, 105, kHelpFullLabel, kSecFullMixer},
    {kMixerInput, 107, kHelpFullMeters, kSecMixerMenu},
    {kMixerInput, 108, kHelpFullMeters, kSecMixerMenu},
    {kMixerRtn, 43, kHelpFullSolo, kSecReturnModules},
    {kMixerRtn, 44, kHelpFullMute, kSecReturnModules},
    {kMixerRtn, 47, kHelpFullFader, kSecReturnModules},
    {kMixerRtn, 5, kHelpFullAuxMasterFader, kSecReturnModules},
    {kMixerRtn, 4, kHelpFullLabel, kSecFullMixer},
    {kMixerRtn, 46, kHelpFullLabel, kSecFullMixer},
    {kMixerRtn, 6, kHelpFullMeters, kSecMixerMenu},
    {kMixerRtn, 7, kHelpFullMeters, kSecMixerMenu},
    {kMixerRtn, 48, kHelpFullMeters, kSecMixerMenu},
    {kMixerRtn, 49, kHelpFullMeters, kSecMixerMenu},
    {kMixerOutput, 39, kHelpFullSolo, kSecOutputModules},
    {kMixerOutput, 40, kHelpFullMute, kSecOutputModules},
    {kMixerOutput, 36, kHelpFullFader, kSecOutputModules},
    {kMixerOutput, 35, kHelpFullLabel, kSecFullMixer},
    {kMixerOutput, 37, kHelpFullMeters, kSecMixerMenu},
    {kMixerOutput, 38, kHelpFullMeters, kSecMixerMenu},
};
// One jump zone of a Full mixer strip. It carries no entry or section because every jump zone
// shares kHelpFullJump and the Full mixer topic; the row only says that the pair is a valid zone.
struct FullJump {
  int type, subCode;
};
// The sub code alone doesn't identify a zone: 4293 occurs for all three channel types, and 3090
// and 3433 for inputs and outputs, but 2700 only for returns. A pair that isn't listed gets no
// help, so (kMixerInput, 2700) ends as kHelpNone. A new jump zone needs a row here for each
// channel type that shows it.
const FullJump kFullJumps[] = {
    {kMixerInput, 240}, {kMixerInput, 1168}, {kMixerInput, 1898}, {kMixerInput, 2026}, {kMixerInput, 3090},
    {kMixerInput, 3433}, {kMixerInput, 4293}, {kMixerRtn, 2700}, {kMixerRtn, 4293}, {kMixerOutput, 3090},
    {kMixerOutput, 3433}, {kMixerOutput, 4293},
};

// Adds text at offset *used and moves *used on to the new terminator, so that calls can be chained
// without measuring the string again. It needs size to be at least 1 and *used to be below size;
// with size 0, both size - 1 and size - *used would go wrong, because they are unsigned.
// FormatHelpSuffix meets this by returning early on size 0 and starting *used at 0. The update
// keeps *used at size - 1 or less, so the condition still holds for the next call.
void Append(char* out, size_t size, size_t* used, const char* text) {
  // The text goes through "%s" and isn't used as the format itself, so a percent sign in it is
  // copied as it stands. snprintf writes at most the remaining bytes, terminator included, and
  // cuts off what doesn't fit.
  int n = std::snprintf(out + *used, size - *used, "%s", text);
  // snprintf returns the length the whole text would have had, not what it wrote, so the sum must
  // be capped. With size 10, *used 6 and a text of 6 characters, three characters and the
  // terminator are written, n is 6, and *used becomes min(9, 12) = 9. The next call then has one
  // byte left and writes only the terminator. An error (negative n) or an empty text leaves *used
  // where it was.
  if (n > 0) *used = std::min(size - 1, *used + static_cast<size_t>(n));
}

}  // namespace

// A complete text with its own heading and line breaks; it isn't a row of kEntries and doesn't
// need FormatHelpEntryText. It follows the conventions of the entry texts, with \r\n for line
// breaks and braces around keys and mouse actions, so keep to both when you change the wording.
const char kContextHelpIntroText[] =
    "Context Help - [Press {Esc} to exit]\r\n\r\nRoll the mouse slowly over any button, zone, switch or control "
    "and {Left-Click} to learn about its function.\r\n\r\nUse the {MouseWheel} or {Up} and {Dn} arrow keys or "
    "{PgUp} and {PgDn} keys to scroll thru text.\r\n\r\nPress {Esc} or {Right-Click} the mouse to continue.";

// Always returns a valid reference: an id below 0 or past the end falls back to row 0, the Full
// Mixer Close Zone. The caller can't tell from the result that the id was out of range, so a
// lookup result has to be compared with kHelpNone before it comes here, or a control without help
// may show the text of an unrelated one. The row lives as long as the program, so the reference
// may be kept.
const HelpEntry& HelpEntryOf(int id) { return kEntries[id >= 0 && id < kHelpEntryCount ? id : 0]; }

// Unlike HelpEntryOf, this reports an id outside the table with nullptr instead of a substitute
// row. The pointer can go straight to FormatHelpSuffix, which takes nullptr to mean "no section"
// and writes an empty text; other users must test it before reading a field. The row is static, so
// nobody has to free it.
const HelpSection* HelpSectionOf(int id) { return id >= 0 && id < kHelpSectionCount ? &kSections[id] : nullptr; }

// Writes the heading and body of an entry, but not the reference to the manual, which
// FormatHelpSuffix produces separately. The entry's own section field isn't looked at here, so a
// caller has to choose the section itself; for the shared mixer entries that means asking
// MixerTypeHelpSection.
void FormatHelpEntryText(const HelpEntry& entry, char* out, size_t size) {
  // For the input mute, the first line comes out as "Mixer Mute Switch - [Press {Esc} to
  // continue]", followed by the rule, an empty line and the description. A text too long for the
  // buffer is cut at size - 1 characters and still terminated, and with size 0 nothing is written.
  // The result doesn't tell the caller about a cut, so the buffer has to be large enough for the
  // longest description plus the heading.
  std::snprintf(out, size, "%s - [Press {Esc} to continue]\r\n---- ---- ---- ----\r\n\r\n%s", entry.name,
                entry.description);
}

// Writes from the start of out and doesn't continue a string that is already there. To place the
// suffix after an entry's text, pass the address of that text's terminator and the bytes that
// remain from there. The output begins with two line breaks, so it can follow a description
// directly. Only the topic path is shown; the name of the .htm file doesn't appear in it.
void FormatHelpSuffix(const HelpSection* section, char* out, size_t size) {
  // Has to come first: with no room at all, even the terminator on the next line would be written
  // outside the buffer, and Append would compute size - 1 from an unsigned 0.
  if (!size) return;
  // Done before the test for a section, so that a null section leaves a valid empty string in the
  // buffer rather than whatever it held before. The caller can then join or show the result
  // without a special case.
  out[0] = 0;
  if (!section) return;
  size_t used = 0;
  // From here on, used holds the length written so far and is passed to each Append. If the buffer
  // is smaller than this fixed part, used stops at size - 1 and the loop below still runs but adds
  // nothing.
  Append(out, size, &used, "\r\n\r\n---- ---- ---- ----\r\n\r\nMore details can be found in the HelpFile section: "
                           "[Press {H}]\r\n");
  // Goes through the path one character at a time because \n has to grow into two characters.
  // "Menus\n   Mixer Menu" becomes "Menus\r\n   Mixer Menu": the three spaces are copied and
  // indent the topic under its chapter. A path without \n, such as "Quick Reference Guide", passes
  // through unchanged. The path must not be null; an empty one simply adds nothing.
  for (const char* p = section->path; *p; ++p) {
    // Three bytes, because a piece is at most two characters, \r and \n, plus the terminator. Both
    // spare bytes start at zero, so an ordinary character is already a complete string of length
    // one.
    char piece[3] = {*p, 0, 0};
    // The comma makes both assignments one statement under the if; split into two statements
    // without braces, the second would put \n after every character. The test reads *p and not
    // piece[0], which is overwritten here. A path must therefore hold \n alone: if it held \r\n
    // already, the output would be \r\r\n.
    if (*p == '\n') piece[0] = '\r', piece[1] = '\n';
    // Append does the bounds check for each piece, so the loop needs none of its own. If just one
    // character still fits, a line break can be cut between \r and \n; the string remains
    // terminated all the same.
    Append(out, size, &used, piece);
  }
}

// Returns the entry for a control of the mixers that share the "Mixer ..." texts, or kHelpNone
// when the type or number is unknown. The same number means different things on different types: 3
// is the left/right swap on an input, the pan on a return and the final resolution switch on an
// output. The result is only an entry id; the shared entries leave their section open, so it has
// to come from MixerTypeHelpSection with the same type.
int MixerParamHelpEntry(int type, int parameter) {
  switch (type) {
    case kMixerInput:
      // The 15 numbers from 5 to 19 are five groups of three equaliser controls. As each group has
      // the same layout, the remainder alone picks the text and the band number is dropped, since
      // the help reads the same for every band.
      if (parameter >= 5 && parameter <= 19) {
        // The order is that of the parameters within a group and must not be rearranged: Q first,
        // then frequency, then gain.
        static const int kBand[3] = {kHelpMixEqQ, kHelpMixEqFreq, kHelpMixEqGain};
        // Subtracting 5 makes the first number of a group give remainder 0. So 5 is Q, 6 frequency
        // and 7 gain, 8 starts the next group with Q again, and 19 gives 14 % 3 = 2, the gain of
        // the last group. Without the subtraction 5 % 3 would be 2 and every text would be
        // shifted.
        return kBand[(parameter - 5) % 3];
      }
      // The 30 numbers from 44 to 73 are six aux sends with five controls each, treated the same
      // way as the equaliser bands. Both bounds matter: 43 is the post-fader plug-in switch and 74
      // the first output assign switch, and both belong to the table.
      if (parameter >= 44 && parameter <= 73) {
        // Again in parameter order: pan, level, on switch, post-fader switch, post-plug-in switch.
        // If a send gained a sixth control, this array, the divisor below and the upper bound 73
        // would all have to change, along with the numbers in kInputParams that follow the sends.
        static const int kSend[5] = {kHelpMixAuxPan, kHelpMixAuxLevel, kHelpMixAuxIn, kHelpMixAuxPostFader,
                                     kHelpMixAuxPostFx};
        // For example, 60 gives (60 - 44) % 5 = 1, a send level, and 73 gives 29 % 5 = 4, the last
        // switch of the last send. Because the range test has excluded numbers below 44, the
        // remainder can't be negative and the index stays within 0 to 4.
        return kSend[(parameter - 44) % 5];
      }
      // Handles the input numbers outside the two patterns, including -1 for the aux popup menu.
      // That value passes both range tests above because it is smaller than either lower bound.
      return FindParam(kInputParams, parameter);
    // Returns and outputs have no patterned groups to work out, so their tables alone decide. Here
    // -1 finds no row and gives kHelpNone.
    case kMixerRtn: return FindParam(kRtnParams, parameter);
    case kMixerOutput: return FindParam(kOutputParams, parameter);
    // A type other than these three is treated like an unknown parameter, so callers have only one
    // "no help" result to test for. A new channel type needs a case here, one in
    // MixerTypeHelpSection and rows in the two Full mixer tables.
    default: return kHelpNone;
  }
}

// Supplies the manual section for the entries marked kTyped in kEntries, where the text is shared
// but the topic depends on the strip. The three sections agree with those kFullParams gives to the
// solo, mute and fader of each type, so a change of topic here should be made there as well. An
// unknown type gives kHelpNoSection, the same value that marks the entries themselves as open.
int MixerTypeHelpSection(int type) {
  switch (type) {
    case kMixerInput: return kSecRouting;
    case kMixerRtn: return kSecReturnModules;
    case kMixerOutput: return kSecOutputModules;
    default: return kHelpNoSection;
  }
}

// Returns the entry and, through section, the manual topic to show with it. section must point to
// a valid int and is written only when a match is found; on kHelpNone it keeps its old value, so
// test the result before using it. There is no fallback to MixerParamHelpEntry: a control missing
// from kFullParams has no help here even if the shared tables know its number.
int FullMixerParamHelpEntry(int type, int parameter, int subCode, int* section) {
  // In the Full mixer, -1 means a jump zone, and only then is subCode used. This differs from
  // MixerParamHelpEntry, where -1 on an input channel is the aux popup menu, so the two functions
  // can't be swapped for one another.
  if (parameter == -1) {
    // Type and sub code must both match. An input with 2026 is listed and gives the jump zone
    // text, but an output with 2026 isn't and finds nothing.
    for (const FullJump& j : kFullJumps)
      if (j.type == type && j.subCode == subCode) {
        *section = kSecFullMixer;
        // Every jump zone shows this one text, so which zone matched isn't passed back to the
        // caller.
        return kHelpFullJump;
      }
    // Ends the jump zone case here and doesn't go on to kFullParams, whose rows hold real
    // parameter numbers only. An unlisted zone therefore has no help, and section is left alone.
    return kHelpNone;
  }
  // Looks for the exact pair of type and parameter; no pair occurs twice, so the order of the rows
  // has no influence. A return with 5 gives the aux master fader text and one with 47 the ordinary
  // fader text, both with the return modules topic. The type is needed because numbers repeat: 43
  // is the solo of a return, but on an input it is the post-fader plug-in switch, which has no row
  // here.
  for (const FullParam& f : kFullParams)
    if (f.type == type && f.parameter == parameter) {
      *section = f.section;
      // Pairs the shared text with the topic from the same row. kHelpFullSolo has the routing
      // topic in kEntries, but for an output the row has just set *section to kSecOutputModules,
      // so the caller should use that value and not the entry's own section.
      return f.entry;
    }
  // Also the result for an unknown channel type, as no row can match it. Negative numbers other
  // than -1 end here too, after a search that finds nothing.
  return kHelpNone;
}
