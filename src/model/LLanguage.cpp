// The two language tables as the program carries them, one text line per
// line, and the lookup over them.
#include "LLanguage.h"

#include <vector>

namespace ostrel {

namespace {

// moEnglish. SID_EXIT and SID_NUMBER occur twice; the lookup never reaches the
// second occurrence. The table ends with one empty line.
constexpr std::string_view kEnglish = R"LANG(//---------------------- Menu ------------------------
SID_FILE
File
SID_OPEN
Open
SID_SAVE
Save
SID_UPLOAD
Upload
SID_DOWNLOAD
Download
SID_RETRUN_FACTORY
Factory Default
SID_EXIT
Exit
SID_SET
Set
SID_EDIT
Edit
SID_UNDO
Undo
SID_REDO
Redo
SID_AB_KEEP
Keep
SID_SETTINGS_COUNT
%1 settings
SID_INFO_UNDO_REFUSED
Cannot Undo !!
SID_INFO_REDO_REFUSED
Cannot Redo !!
SID_INFO_AB_REFUSED
Cannot Switch between A and B !!
SID_INFO_TAKEN_BACK
what it had taken of it was taken back
//---------------------- Block Diagram ---------------
SID_BLOCK
Diagram
//---------------------- Connect ---------------------
SID_DISCONNECT
Disconnect
SID_CONNECT
Connect
SID_CONNECT_HELP
Connect Help
//---------------------- Lock ------------------------
SID_LOCK
Lock
SID_LOCK_SETUP
Lock
SID_LOCK_MODE_SETUP
Lock Mode
SID_LOCK_ONE_TIME
One Time
SID_LOCK_PERMANENT
Permanent
SID_LOCK_MODE
Select Lock Mode!
//---------------------- Device ID -------------------
SID_INPUT_ID
 Input ID Number
SID_SET_ID
Setting ID
SID_SET_ID_TITLE
Setting ID
SID_ID_NUMBER_ERROR
ID Setting Error
SID_NUMBER
Number :
//---------------------- Network Setup ---------------
SID_SET_NETWORK
Setting ID/IP
SID_MANU_NETWORK
Manual Setting
SID_AUTO_NETWORK
Auto Setting
SID_IP_ADDRESS
 Input IP Address
SID_NUMBER
No. :
//---------------------- Channel Name ----------------
SID_CH_NAME_LIST
Channel Name
//---------------------- In/Out Select ---------------
SID_IN_OUT_SELECT
In/Out Select
SID_IN_SELECT
In Select
SID_OUT_SELECT
Out Select
SID_ANALOG
Analog
SID_DIGITAL
AES/EBU
//---------------------- Source Select ---------------
SID_SOURCE_SELECT
Source Select
//---------------------- Test Tone -------------------
SID_TEST_TONE
Test Tone
SID_TEST_TITLE
Input Signal Select
SID_ANALOG_IN
Analog Input
SID_PINK_IN
Pink Noise
SID_WHITE_IN
White Noise
SID_SINE_IN
Sine Wave
//---------------------- Link ------------------------
SID_LINK
Link
SID_LINK_TITLE
Link Selection
//---------------------- Copy ------------------------
SID_COPY
Copy
SID_COPY_TITLE
Channel Copy
//---------------------- Language --------------------
SID_LANGUAGE
语言
SID_CHINESE_SIMPLIFIED
中文
SID_CHINESE_TRODITIONAL
Troditional Chinese
SID_ENGLISH
English
//---------------------- Help ------------------------
SID_HELP
Help
SID_RS232_CODE
RS232 Code Table
SID_INFRARED_CODE
Infrared Code Table
//---------------------- About -----------------------
SID_ABOUT
About
//---------------------- Function Button -------------
SID_ONLINE
OnLine
SID_OFFLINE
OffLine
//---------------------- FIR Design ------------------
SID_DEQ_TYPE
Type
SID_DEQ_MODE
Mode
SID_FIR_WIN
Win
SID_FIR_TAPS
Taps
SID_FIR_NAME
Name
//---------------------- Preset ----------------------
SID_ADDRESS
Address
SID_PRESET
Preset
SID_PST_NAME
Name
SID_PST_NUM
Number
SID_BT_STORE
Store
SID_BT_RECALL
Recall
//---------------------- Channel Button --------------
SID_CH_NAME
Channel Name
SID_NAME
Name
//---------------------- Channel Page ----------------
SID_PARAM_KEY
Frequency  ( ← / → )      Q(＋/－)     Gain (  ↑ / ↓  )
SID_GAIN
Gain
SID_PHASE_ON
Inverse
SID_PHASE_OFF
Normal
SID_EQ_PARAM
PEQ Parameter
SID_EQ_FREQ
Freq
SID_EQ_BW
Q
SID_EQ_GAIN
Gain
SID_IN_EQ_PARAM_TITLE
  PEQ       Frequency                   Q                    Gain                   Type                  Bypass
SID_EQ_PARAM_TITLE
 PEQ       Frequency              Q                    Gain                 Type                Bypass
SID_HPF
HighPass
SID_HLP_SLOP
Slope
SID_HLP_BYPASS
Bypass
SID_LPF
LowPass
SID_SHOW_ALL_EQ
SHOW ALL EQ
SID_MUTE
Mute
//---------------------- Plot Button -----------------
SID_RESET_EQ
EQ Reset
SID_BYPASS_EQ
EQ Bypass
SID_SHOW_MAG
Mag
SID_SHOW_PHASE
Phase
SID_IN
Input
SID_OUT
Output
//---------------------- Panel -----------------------
SID_PANEL_INA
Input A
SID_PANEL_INB
Input B
SID_PANEL_INC
Input C
SID_PANEL_IND
Input D
//---------------------- Delay -----------------------
SID_DELAY_UNIT
Unit
SID_UNIT_MS
ms
SID_UNIT_M
m
SID_UNIT_FT
ft
SID_IN_DELAY
Input Delay
SID_OUT_DELAY
Output Delay
//---------------------- Dynamics --------------------
SID_LIMIT
Peak Limit
SID_GATE
Gate
SID_COMP
RMS Compressor
SID_COMP_THRESHOLD
Threshold
SID_COMP_ATTACK
Attack
SID_COMP_RELEASE
Release
SID_COMP_RATIO
Ratio
SID_COMP_KNEE
Knee
SID_GATE_HOLD
Hold
//---------------------- PEQ Type --------------------
SID_EQ_TYPE0
Peak
SID_EQ_TYPE1
Low Shelf
SID_EQ_TYPE2
High Shelf
SID_EQ_TYPE3
LP -6dB
SID_EQ_TYPE4
LP -12dB
SID_EQ_TYPE5
HP -6dB
SID_EQ_TYPE6
HP -12dB
SID_EQ_TYPE7
Allpass1
SID_EQ_TYPE8
Allpass2
SID_EQ_TYPE9
Bandpass
SID_EQ_TYPE10
Bandstop
//---------------------- PEQ Bypass ------------------
SID_EQ_BYPASS
Bypass
//---------------------- Process ---------------------
SID_PROCESS
Process
SID_UPLOAD_PRESET
Upload preset now , please wait...
SID_DOWNLOAD_PRESET
Download preset now , please wait...
SID_STORE_PRESET
Store preset now , please wait...
SID_LOAD_PRESET
Load preset now , please wait...
SID_UPLOAD_PARAMETER
Upload preset's parameters now , please wait...
SID_DOWNLOAD_PARAMETER
Download parameters now , please wait...
SID_UPLOAD_FIR_COEFFICIENT
Upload FIR coefficients now , please wait...
SID_READ_UNIT_FILE
Open file now , please wait...
//---------------------- Connect Window --------------
SID_START_SCAN
Scanning
SID_DEMO
Demo
SID_SCAN_NET
Scan Ethernet
SID_SCAN_USB
Scan USB
SID_SCAN
Scanning
SID_NO_DEVICE
No Device found.
SID_LINK_BROKEN
Link Broken
//---------------------- Exit ------------------------
SID_EXIT
Quit
SID_EXIT_QUIT
Are you sure to quit ?
SID_EXIT_OK
OK
SID_EXIT_CANCEL
Cancel
//---------------------- EQ Reset --------------------
SID_PEQRST
Information
SID_PEQRST_RESET
Are you sure to RESET EQ ?
SID_PEQRST_OK
OK
SID_PEQRST_CANCEL
Cancel
//---------------------- Filter Import ---------------
SID_EQ_IMPORT
Import Filters...
SID_EQ_IMPORT_TITLE
Import Filters
SID_EQ_IMPORT_ERROR
Filter File Error !!
SID_EQ_IMPORT_PAGE
Show the page of the channel the filters are for first !!
SID_EQ_IMPORT_BAND
Band
SID_EQ_IMPORT_FILE
File
SID_EQ_IMPORT_DEVICE
Processor
SID_EQ_IMPORT_VALUES
Processor's Fc, Gain, Q
SID_EQ_WHY_LINE
line %1: %2
SID_EQ_WHY_NO_CHANNEL
no such channel
SID_EQ_WHY_ZERO_BYTE
the file is no text (it holds a zero byte)
SID_EQ_WHY_NO_SECTION
the file has no section '%1' (its sections: %2)
SID_EQ_WHY_NO_SECTIONS
the file has no section '%1' (it has no Channel: line)
SID_EQ_WHY_SECTIONS
the file holds filters for several channels (sections %1): pick one of them
SID_EQ_WHY_PREAMP_TWICE
a second Preamp line
SID_EQ_WHY_PREAMP_VALUE
the Preamp line holds no gain in dB
SID_EQ_WHY_NOT_FILTER
this is no filter line (Filter N: ON|OFF TYPE Fc ...)
SID_EQ_WHY_TOO_MANY
one filter too many: %1 has %2 bands
SID_EQ_WHY_NO_FILTER
the file holds no filter line
SID_EQ_WHY_ON_OFF
a filter line goes on with ON or OFF
SID_EQ_WHY_NO_TYPE
the filter has no type
SID_EQ_WHY_TYPE
the processor has no band for the filter type '%1'
SID_EQ_WHY_SLOPE
'%1' is no slope in dB
SID_EQ_WHY_FIELD
'%1' is no field of a filter (Fc, Gain, Q, BW Oct)
SID_EQ_WHY_AMBIGUOUS
'%1' may be a thousands separator or a decimal comma: write it without the comma or with a point
SID_EQ_WHY_VALUE
the value of %1 is missing or is no number
SID_EQ_WHY_NO_FC
the filter has no Fc
SID_EQ_WHY_NEEDS_GAIN
a %1 filter needs a Gain
SID_EQ_WHY_NEEDS_Q
a %1 filter needs a Q or a BW Oct
SID_EQ_WHY_BANDWIDTH
a bandwidth of %1 octaves is none
SID_EQ_WHY_SHELF_SLOPE
a shelf slope of %1 dB per octave gives no Q
SID_EQ_WHY_FC_NONE
Fc %1 Hz is no frequency the processor's 96 kHz can hold
SID_EQ_WHY_GAIN_RANGE
Gain %1 dB is beyond -12..+12 dB, what the processor takes
SID_EQ_WHY_FC_LOW
Fc %1 Hz is below 19.7 Hz, the lowest the processor takes
SID_EQ_WHY_FC_HIGH
Fc %1 Hz is above 20.16 kHz, the highest the processor takes
SID_EQ_WHY_Q_LOW
Q %1 is below 0.4, the lowest the processor takes
SID_EQ_WHY_Q_LOW_AS
Q %1 is below 0.4, the lowest the processor takes (the processor's Q %2 for this filter)
SID_EQ_WHY_Q_HIGH
Q %1 is above 128, the highest the processor takes
SID_EQ_WHY_Q_HIGH_AS
Q %1 is above 128, the highest the processor takes (the processor's Q %2 for this filter)
SID_EQ_WHY_Q_SHELF
Q %1 is above 3.0, the highest the processor takes for a %2 band
SID_EQ_WHY_LOCK_EQ
the processor's panel lock holds the EQ of %1
SID_EQ_WHY_LOCK_GAIN
the processor's panel lock holds the gain of %1, which the file's Preamp changes
SID_EQ_WHY_PREAMP_RANGE
Preamp %1 dB takes the channel gain to %2 dB, beyond -60..+12 dB
SID_EQ_WHY_FILE_SIZE
it holds %1 MiB, more than a filter text's 1 MiB
SID_EQ_WHY_FILE_LARGE
it is larger than a filter text can be
SID_EQ_WHY_FILE_SPECIAL
it is no regular file
SID_EQ_WHY_NOTE_GRAPHICEQ
line %1: GraphicEQ left out: a graphic equaliser's curve is no set of bands
SID_EQ_WHY_NOTE_INCLUDE
line %1: Include left out: another file is not read
SID_EQ_WHY_NOTE_DELAY
line %1: Delay left out: a delay is no filter (the channel's delay sets it)
SID_EQ_WHY_NOTE_COPY
line %1: Copy left out: a mix of channels is no filter
SID_EQ_WHY_NOTE_SECTION
line %1: the filters of section '%3' left out
SID_EQ_WHY_NOTE_LINES
(%1 lines)
SID_EQ_IMPORT_SECTION
Section of the file (Channel:):
SID_EQ_IMPORT_AS_WRITTEN
Fc and Q as the processor's own (a file made for this processor)
SID_EQ_IMPORT_DIFF
Largest difference, 20 Hz to 20 kHz:
SID_EQ_IMPORT_PREAMP
Preamp, the channel gain's change:
SID_EQ_IMPORT_RESET
Reset the other bands (flat, bypassed)
SID_EQ_IMPORT_BYPASSED
bypassed
SID_EQ_IMPORT_OK
OK
SID_EQ_IMPORT_CANCEL
Cancel
SID_EQ_IMPORT_HELP
Importing Filters
SID_EQ_IMPORT_HELP_TEXT
File > Import Filters... on a channel page (or a file dropped on its plot) reads the filter text a room-measurement program exports (Filter 1: ON PK Fc 63.5 Hz Gain -5.2 dB Q 4.32, one filter a line; PK, LS, HS, LP, HP, LP1, HP1, LPQ, HPQ, AP, BP, NO; BW Oct; OFF; Preamp). Each filter is read as the audio-cookbook filter it names, turned into the processor's own definition (a peak's Q, a shelf's corner differ) and placed on the processor's steps as the closest band; the report shows the file's values, the processor's and the largest difference of the bands from the file's filters from 20 Hz to 20 kHz (below -20 dB a curve counts as -20 dB). A box reads Fc and Q as the processor's own, for a file made for this processor. A file with several Channel: sections asks which; GraphicEQ, Include, Delay and Copy lines are left out with a note. OK sets the bands as typing them would; Cancel changes nothing. A file the processor cannot take is refused with its line and why.
//---------------------- Store/Recall Preset ---------
SID_RECALL_PRESET
Recall Preset
SID_SAVE_PRESET
Store Preset
SID_CANCEL
Cancel
//---------------------- Lock Setting ----------------
SID_PANEL_LOCK_TITLE
Panel Lock Setting
SID_LOCK_TITLE
Lock Setting
SID_ADMINISTRATOR_PASSWORD
Administrator Password
SID_LOCK_PASSWORD
Lock Password
SID_USER_PASSWORD
User Password
SID_LOCK_SETTING
Lock
SID_LOCK_STATE
Status
SID_DELETE
Delete
SID_PANEL_CONTROL
Panel Control
SID_LOCK_CONFIRM
Are you sure to lock ?
SID_DELETE_CONFIRM
Are you sure to delete ?
//---------------------- UnLock ----------------------
SID_UNLOCK_TITLE
UnLock Setting
SID_UNLOCK_PASSWORD
UnLock Password
//---------------------- Information -----------------
SID_INFO_TITLE
Information
SID_INFO_CON_FIRST
You Must Connect First !!
SID_INFO_NO_SAVE_EXIST
No Saving Preset Exist !!
SID_INFO_ERROR_FILE
Open File Error !!
SID_INFO_ERROR_UNIT
Unit's Type Error !!
SID_INFO_ERROR_VERSION
Unit's Version Error !!
SID_INFO_ERROR_DOWNLAOD
Download File Error !!
SID_INFO_ERROR_SAVE_FILE
Save File Error !!
SID_FACTORY_DEFAULT
Are you Sure to Return Factory Default?
SID_INFO_ERROR_CMD
Command Error !!
SID_INFO_ERROR_MIPS
Run Out of DSP Resource!!
SID_INFO_ERROR_FIR_TAPS
Run Out of FIR Resource!!
SID_INFO_ERROR_FIR_COEFF
FIR Coefficient Error!!
SID_INFO_ERROR_TAP_OVER_2048
Taps Over Maximum 2048!!
SID_INFO_ERROR_TAP_OVER_1024
Taps Over Maximum 1024!!
SID_INFO_ERROR_NAME_CHAR
The character "%1" (U+%2) cannot be stored on the processor (code page %3) !!
SID_INFO_ERROR_SETTINGS
Settings File Error !! The default settings are used.
SID_INFO_ERROR_REPLY
Reply Error !! The processor's replies did not fit what was asked: the link was closed.
)LANG";

// moSimplified. The language menu's caption is in the other language, and
// each language item names itself in its own.
constexpr std::string_view kSimplified =
    R"LANG(//---------------------- Menu ------------------------
SID_FILE
文件
SID_OPEN
打开
SID_SAVE
保存
SID_UPLOAD
上传
SID_DOWNLOAD
下载
SID_RETRUN_FACTORY
恢复出厂设置
SID_EXIT
退出
SID_SET
设置
SID_EDIT
编辑
SID_UNDO
撤销
SID_REDO
重做
SID_AB_KEEP
保留
SID_SETTINGS_COUNT
%1 个设置
SID_INFO_UNDO_REFUSED
无法撤销 !!
SID_INFO_REDO_REFUSED
无法重做 !!
SID_INFO_AB_REFUSED
无法在A和B之间切换 !!
SID_INFO_TAKEN_BACK
处理器已接受的部分已撤回
//---------------------- Block Diagram ---------------
SID_BLOCK
框图
//---------------------- Connect ---------------------
SID_CONNECT
连接
SID_DISCONNECT
断开连接
SID_CONNECT_HELP
连接帮助
//---------------------- Lock ------------------------
SID_LOCK
锁定
SID_LOCK_SETUP
锁定
SID_LOCK_MODE_SETUP
锁定模式
SID_LOCK_ONE_TIME
一次性
SID_LOCK_PERMANENT
永久
SID_LOCK_MODE
请选择锁定模式!
//---------------------- Device ID -------------------
SID_SET_ID
设置ID
SID_SET_ID_TITLE
设置ID
SID_INPUT_ID
输入ID
SID_ID_NUMBER_ERROR
ID设置错误
//---------------------- Network Setup ---------------
SID_SET_NETWORK
设置ID/IP
SID_MANU_NETWORK
手动设置
SID_AUTO_NETWORK
自动设置
SID_IP_ADDRESS
IP地址
SID_NUMBER
编号 :
//---------------------- Channel Name ----------------
SID_CH_NAME_LIST
通道名称
//---------------------- In/Out Select ---------------
SID_IN_OUT_SELECT
输入/输出选择
SID_IN_SELECT
输入选择
SID_OUT_SELECT
输出选择
SID_ANALOG
模拟
SID_DIGITAL
AES/EBU
//---------------------- Source Select ---------------
SID_SOURCE_SELECT
信号源选择
//---------------------- Test Tone -------------------
SID_TEST_TONE
测试信号
SID_TEST_TITLE
输入信号选择
SID_ANALOG_IN
模拟输入
SID_PINK_IN
粉红噪声
SID_WHITE_IN
白噪声
SID_SINE_IN
正弦波
//---------------------- Link ------------------------
SID_LINK
联动
SID_LINK_TITLE
联动选择
//---------------------- Copy ------------------------
SID_COPY
复制
SID_COPY_TITLE
通道复制
//---------------------- Language --------------------
SID_LANGUAGE
Language
SID_CHINESE_SIMPLIFIED
中文
SID_CHINESE_TRODITIONAL
Troditional Chinese
SID_ENGLISH
English
//---------------------- Help ------------------------
SID_HELP
帮助
SID_RS232_CODE
RS232代码表
SID_INFRARED_CODE
红外代码表
//---------------------- About -----------------------
SID_ABOUT
关于
//---------------------- Function Button -------------
SID_ONLINE
在线
SID_OFFLINE
离线
//---------------------- FIR Design ------------------
SID_DEQ_TYPE
类型
SID_DEQ_MODE
模式
SID_FIR_WIN
窗函数
SID_FIR_TAPS
阶数
SID_FIR_NAME
名称
//---------------------- Preset ----------------------
SID_PRESET
预设
SID_ADDRESS
地址
SID_PST_NAME
名称
SID_PST_NUM
编号
SID_BT_STORE
存储
SID_BT_RECALL
调用
//---------------------- Channel Button --------------
SID_CH_NAME
通道名称
SID_NAME
名称
//---------------------- Channel Page ----------------
SID_PARAM_KEY
频率  ( ← / → )      Q(＋/－)     增益 (  ↑ / ↓  )
SID_GAIN
增益
SID_PHASE_ON
反相
SID_PHASE_OFF
正相
SID_EQ_PARAM
PEQ参数
SID_EQ_FREQ
频率
SID_EQ_BW
Q值
SID_EQ_GAIN
增益
SID_IN_EQ_PARAM_TITLE
  PEQ       频率                        Q                    增益                   类型                  旁通
SID_EQ_PARAM_TITLE
 PEQ       频率                   Q                    增益                 类型                旁通
SID_HPF
高通
SID_HLP_SLOP
斜率
SID_HLP_BYPASS
旁通
SID_LPF
低通
SID_SHOW_ALL_EQ
显示全部EQ
SID_MUTE
静音
//---------------------- Plot Button -----------------
SID_RESET_EQ
EQ复位
SID_BYPASS_EQ
EQ旁通
SID_SHOW_MAG
幅度
SID_SHOW_PHASE
相位
SID_IN
输入
SID_OUT
输出
//---------------------- Panel -----------------------
SID_PANEL_INA
输入A
SID_PANEL_INB
输入B
SID_PANEL_INC
输入C
SID_PANEL_IND
输入D
//---------------------- Delay -----------------------
SID_DELAY_UNIT
单位
SID_UNIT_MS
毫秒
SID_UNIT_M
米
SID_UNIT_FT
英尺
SID_IN_DELAY
输入延时
SID_OUT_DELAY
输出延时
//---------------------- Dynamics --------------------
SID_COMP
RMS压缩器
SID_GATE
噪声门
SID_LIMIT
峰值限幅器
SID_COMP_THRESHOLD
阈值
SID_COMP_ATTACK
启动时间
SID_COMP_RELEASE
释放时间
SID_COMP_RATIO
压缩比
SID_COMP_KNEE
拐点
SID_GATE_HOLD
保持时间
//---------------------- PEQ Type --------------------
SID_EQ_TYPE0
峰值
SID_EQ_TYPE1
低架
SID_EQ_TYPE2
高架
SID_EQ_TYPE3
低通 -6dB
SID_EQ_TYPE4
低通 -12dB
SID_EQ_TYPE5
高通 -6dB
SID_EQ_TYPE6
高通 -12dB
SID_EQ_TYPE7
全通1
SID_EQ_TYPE8
全通2
SID_EQ_TYPE9
带通
SID_EQ_TYPE10
带阻
//---------------------- PEQ Bypass ------------------
SID_EQ_BYPASS
旁通
//---------------------- Process ---------------------
SID_PROCESS
进度
SID_UPLOAD_PRESET
正在上传预设，请稍候...
SID_DOWNLOAD_PRESET
正在下载预设，请稍候...
SID_STORE_PRESET
正在存储预设，请稍候...
SID_LOAD_PRESET
正在调用预设，请稍候...
SID_UPLOAD_PARAMETER
正在上传预设参数，请稍候...
SID_DOWNLOAD_PARAMETER
正在下载参数，请稍候...
SID_UPLOAD_FIR_COEFFICIENT
正在上传FIR系数，请稍候...
SID_READ_UNIT_FILE
正在打开文件，请稍候...
//---------------------- Connect Window --------------
SID_START_SCAN
扫描
SID_DEMO
演示
SID_SCAN_NET
扫描网络
SID_SCAN_USB
扫描USB
SID_SCAN
正在扫描
SID_NO_DEVICE
未找到设备。
SID_LINK_BROKEN
连接中断
//---------------------- Exit ------------------------
SID_EXIT_QUIT
确定要退出吗？
SID_EXIT_OK
确定
SID_EXIT_CANCEL
取消
//---------------------- EQ Reset --------------------
SID_PEQRST
信息
SID_PEQRST_RESET
确定要复位EQ吗？
SID_PEQRST_OK
确定
SID_PEQRST_CANCEL
取消
//---------------------- Filter Import ---------------
SID_EQ_IMPORT
导入滤波器...
SID_EQ_IMPORT_TITLE
导入滤波器
SID_EQ_IMPORT_ERROR
滤波器文件错误 !!
SID_EQ_IMPORT_PAGE
请先打开滤波器所属通道的页面 !!
SID_EQ_IMPORT_BAND
频段
SID_EQ_IMPORT_FILE
文件
SID_EQ_IMPORT_DEVICE
处理器
SID_EQ_IMPORT_VALUES
处理器的频率、增益、Q
SID_EQ_WHY_LINE
第 %1 行：%2
SID_EQ_WHY_NO_CHANNEL
没有这个通道
SID_EQ_WHY_ZERO_BYTE
文件不是文本 (含有零字节)
SID_EQ_WHY_NO_SECTION
文件中没有段落 '%1' (其段落：%2)
SID_EQ_WHY_NO_SECTIONS
文件中没有段落 '%1' (文件没有 Channel: 行)
SID_EQ_WHY_SECTIONS
文件包含多个通道的滤波器 (段落 %1)：请选择其中一个
SID_EQ_WHY_PREAMP_TWICE
第二个 Preamp 行
SID_EQ_WHY_PREAMP_VALUE
Preamp 行没有以 dB 表示的增益
SID_EQ_WHY_NOT_FILTER
这不是滤波器行 (Filter N: ON|OFF 类型 Fc ...)
SID_EQ_WHY_TOO_MANY
滤波器多了一个：%1 只有 %2 个频段
SID_EQ_WHY_NO_FILTER
文件中没有滤波器行
SID_EQ_WHY_ON_OFF
滤波器行应接着 ON 或 OFF
SID_EQ_WHY_NO_TYPE
滤波器没有类型
SID_EQ_WHY_TYPE
处理器没有对应滤波器类型 '%1' 的频段
SID_EQ_WHY_SLOPE
'%1' 不是以 dB 表示的斜率
SID_EQ_WHY_FIELD
'%1' 不是滤波器的字段 (Fc、Gain、Q、BW Oct)
SID_EQ_WHY_AMBIGUOUS
'%1' 可能是千位分隔符, 也可能是小数逗号：请去掉逗号或改用小数点
SID_EQ_WHY_VALUE
%1 的值缺失或不是数字
SID_EQ_WHY_NO_FC
滤波器没有 Fc
SID_EQ_WHY_NEEDS_GAIN
%1 滤波器需要 Gain
SID_EQ_WHY_NEEDS_Q
%1 滤波器需要 Q 或 BW Oct
SID_EQ_WHY_BANDWIDTH
%1 倍频程的带宽无效
SID_EQ_WHY_SHELF_SLOPE
每倍频程 %1 dB 的搁架斜率得不出 Q
SID_EQ_WHY_FC_NONE
Fc %1 Hz 不是处理器 96 kHz 采样率能容纳的频率
SID_EQ_WHY_GAIN_RANGE
增益 %1 dB 超出处理器可接受的 -12..+12 dB
SID_EQ_WHY_FC_LOW
Fc %1 Hz 低于处理器可接受的最低值 19.7 Hz
SID_EQ_WHY_FC_HIGH
Fc %1 Hz 高于处理器可接受的最高值 20.16 kHz
SID_EQ_WHY_Q_LOW
Q %1 低于处理器可接受的最低值 0.4
SID_EQ_WHY_Q_LOW_AS
Q %1 低于处理器可接受的最低值 0.4 (对此滤波器, 处理器的 Q 为 %2)
SID_EQ_WHY_Q_HIGH
Q %1 高于处理器可接受的最高值 128
SID_EQ_WHY_Q_HIGH_AS
Q %1 高于处理器可接受的最高值 128 (对此滤波器, 处理器的 Q 为 %2)
SID_EQ_WHY_Q_SHELF
Q %1 高于处理器对 %2 频段可接受的最高值 3.0
SID_EQ_WHY_LOCK_EQ
处理器的面板锁锁定了 %1 的均衡
SID_EQ_WHY_LOCK_GAIN
处理器的面板锁锁定了 %1 的增益, 而文件的 Preamp 会改变它
SID_EQ_WHY_PREAMP_RANGE
Preamp %1 dB 会使通道增益变为 %2 dB, 超出 -60..+12 dB
SID_EQ_WHY_FILE_SIZE
文件大小为 %1 MiB, 超过滤波器文本的上限 1 MiB
SID_EQ_WHY_FILE_LARGE
文件大于滤波器文本可能的大小
SID_EQ_WHY_FILE_SPECIAL
不是普通文件
SID_EQ_WHY_NOTE_GRAPHICEQ
第 %1 行：略去 GraphicEQ：图示均衡器的曲线不是一组频段
SID_EQ_WHY_NOTE_INCLUDE
第 %1 行：略去 Include：不读取其他文件
SID_EQ_WHY_NOTE_DELAY
第 %1 行：略去 Delay：延时不是滤波器 (请用通道的延时设置)
SID_EQ_WHY_NOTE_COPY
第 %1 行：略去 Copy：通道混合不是滤波器
SID_EQ_WHY_NOTE_SECTION
第 %1 行：略去段落 '%3' 的滤波器
SID_EQ_WHY_NOTE_LINES
(共 %1 行)
SID_EQ_IMPORT_SECTION
文件的段落 (Channel:)：
SID_EQ_IMPORT_AS_WRITTEN
频率和 Q 按处理器自身的定义读取 (为本处理器制作的文件)
SID_EQ_IMPORT_DIFF
最大偏差 (20 Hz 至 20 kHz)：
SID_EQ_IMPORT_PREAMP
前级增益 (通道增益的变化)：
SID_EQ_IMPORT_RESET
其余频段复位 (平直, 旁通)
SID_EQ_IMPORT_BYPASSED
旁通
SID_EQ_IMPORT_OK
确定
SID_EQ_IMPORT_CANCEL
取消
SID_EQ_IMPORT_HELP
导入滤波器说明
SID_EQ_IMPORT_HELP_TEXT
通道页上的"文件 > 导入滤波器..."(或把文件拖放到其曲线图上)读取房间测量软件导出的滤波器文本(每行一个滤波器,如 Filter 1: ON PK Fc 63.5 Hz Gain -5.2 dB Q 4.32;支持 PK、LS、HS、LP、HP、LP1、HP1、LPQ、HPQ、AP、BP、NO、BW Oct、OFF 和 Preamp)。每个滤波器按其名称所指的音频食谱 (cookbook) 滤波器读取,换算为处理器自身的定义 (峰值滤波器的 Q、搁架滤波器的转折频率不同),再按处理器的步进取最接近的频段;报告列出文件的数值、处理器的数值以及 20 Hz 至 20 kHz 范围内频段与文件滤波器的最大偏差 (曲线低于 -20 dB 处按 -20 dB 计)。一个复选框可将 Fc 和 Q 按处理器自身的定义读取 (用于为本处理器制作的文件)。含多个 Channel: 段落的文件会询问取哪一段;GraphicEQ、Include、Delay 和 Copy 行被略去并附注说明。确定按逐个输入的方式设置频段;取消不做任何改动。处理器无法接受的文件会被拒绝,并指出所在行及原因。
//---------------------- Store/Recall Preset ---------
SID_SAVE_PRESET
存储预设
SID_RECALL_PRESET
调用预设
SID_CANCEL
取消
//---------------------- Lock Setting ----------------
SID_PANEL_LOCK_TITLE
面板锁定设置
SID_LOCK_TITLE
锁定设置
SID_ADMINISTRATOR_PASSWORD
管理员密码
SID_USER_PASSWORD
用户密码
SID_LOCK_SETTING
锁定
SID_LOCK_STATE
状态
SID_DELETE
删除
SID_PANEL_CONTROL
面板控制
SID_LOCK_CONFIRM
确定要锁定吗？
SID_DELETE_CONFIRM
确定要删除吗？
//---------------------- UnLock ----------------------
SID_UNLOCK_TITLE
解锁设置
SID_UNLOCK_PASSWORD
解锁密码
//---------------------- Information -----------------
SID_INFO_TITLE
信息
SID_INFO_CON_FIRST
请先连接设备 !!
SID_INFO_NO_SAVE_EXIST
没有已存储的预设 !!
SID_INFO_ERROR_FILE
打开文件错误 !!
SID_INFO_ERROR_UNIT
设备型号错误 !!
SID_INFO_ERROR_VERSION
设备版本错误 !!
SID_INFO_ERROR_DOWNLAOD
下载文件错误 !!
SID_INFO_ERROR_SAVE_FILE
保存文件错误 !!
SID_FACTORY_DEFAULT
确定要恢复出厂设置吗？
SID_INFO_ERROR_CMD
命令错误 !!
SID_INFO_ERROR_MIPS
DSP资源不足!!
SID_INFO_ERROR_FIR_TAPS
FIR资源不足!!
SID_INFO_ERROR_FIR_COEFF
FIR系数错误!!
SID_INFO_ERROR_TAP_OVER_2048
阶数超过最大值2048!!
SID_INFO_ERROR_TAP_OVER_1024
阶数超过最大值1024!!
SID_INFO_ERROR_NAME_CHAR
字符"%1"(U+%2)无法保存到设备(代码页%3) !!
SID_INFO_ERROR_SETTINGS
设置文件错误 !! 使用默认设置。
SID_INFO_ERROR_REPLY
回复错误 !! 设备的回复与请求不符,连接已关闭。)LANG";

// One entry per line; a text ending in a line feed ends in an empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // Each entry is a view into the table text itself, so the entries stay valid as long as that
    // text does; here the text is a constexpr literal with static storage.
    std::vector<std::string_view> lines;
    // Always pushes at least one entry: an empty text gives one empty line, "a\nb" gives "a" and
    // "b", and "a\n" gives "a" and "".
    for (;;) {
        // Only a line feed splits; a carriage return would stay at the end of its line and would
        // then take part in the key comparison.
        const auto end = text.find('\n');
        // With npos, substr takes the rest of the text, which is the last line.
        lines.push_back(text.substr(0, end));
        // The break comes after the push, so a last line with no line feed is still taken.
        if (end == std::string_view::npos) break;
        // Drops the line and its line feed. When the feed was the last byte, the text is left
        // empty and the next pass pushes an empty last line.
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Compares byte by byte, folding only ASCII A..Z to lowercase.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // Sizes are byte counts, so two strings of different byte length never match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Every other byte passes through unchanged, including every byte of 0x80 and above, so
        // UTF-8 Chinese text is compared exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        // "sid_open" matches "SID_OPEN", but "SID_OPEN " with a trailing space does not.
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// The table the English text and EnglishText read.
LangTable EnglishTable() {
    // The function-local static is split once, on the first call; the language makes that first
    // initialisation safe for concurrent first calls, and later calls reuse the same vector.
    // kEnglish ends with a line feed, so its last entry is an empty line.
    static const std::vector<std::string_view> lines = SplitLines(kEnglish);
    // Every call hands out the same static vector, built on the first call.
    return lines;
}

// The table for the simplified Chinese language name.
LangTable SimplifiedChineseTable() {
    // Built once, as for English. kSimplified ends without a line feed, so its last entry is the
    // text of SID_INFO_ERROR_REPLY, and that key still finds its text.
    static const std::vector<std::string_view> lines = SplitLines(kSimplified);
    return lines;
}

// Picks the table for a language name.
LangTable TableForLanguage(std::string_view languageName) {
    // Only a name equal to LanguageChineseGB, compared exactly, selects the Chinese table.
    if (languageName == LanguageChineseGB) return SimplifiedChineseTable();
    // Every other name, an empty one included, falls back to English.
    return EnglishTable();
}

// Gives the English text of a key, whatever language the windows show, as an owned std::string.
std::string EnglishText(std::string_view key) {
    // An empty key returns an empty string without a scan. In the English table it would otherwise
    // match the final empty line, which has no line after it.
    if (key.empty()) return {};
    // The lookup returns a view into kEnglish; building the std::string copies those bytes.
    return std::string(LookupLangString(EnglishTable(), key));
}

// The tables hold keys and texts on alternating lines, and the result is the line after the first
// line that matches the key. For example, "sid_open" matches index 3 of the English table (the
// divider is 0, SID_FILE and File are 1 and 2), so found becomes 4 and the result is "Open".
std::string_view LookupLangString(LangTable table, std::string_view key) {
    if (table.empty()) return {};
    // found holds the matched index plus one, so 0 means no match, and a nonzero value is already
    // the index of the text line.
    std::size_t found = 0;
    // The scan covers every line: texts and divider comments as well as keys. A key that equals a
    // text line, ignoring case, therefore yields the line that follows that text.
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The first match ends the search; in the English table SID_EXIT therefore gives "Exit"
        // and SID_NUMBER gives "Number :".
        if (EqualsIgnoringCase(table[i], key)) {
            found = i + 1;
            break;
        }
    }
    // Not found: the search index stays at -1, so the result is line 0.
    if (found == 0) return table[0];
    return found < table.size() ? table[found] : std::string_view{};
}

}  // namespace ostrel
