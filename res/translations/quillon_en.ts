<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CAppConfig</name>
    <message>
        <source>另一个 Quillon</source>
        <translation>another Quillon</translation>
    </message>
    <message>
        <source>（进程 %1）</source>
        <translation> (process %1)</translation>
    </message>
    <message>
        <source>（计算机 %1 上的进程 %2）</source>
        <translation> (process %2 on computer %1)</translation>
    </message>
    <message>
        <source>设置为只读：%1正在使用 %2，本次的更改不会保存</source>
        <translation>Settings are read-only: %1 is using %2; changes made in this run will not be saved</translation>
    </message>
    <message>
        <source>无法读取设置文件 %1，已改名保存为 %2；本次使用默认设置</source>
        <translation>Cannot read the settings file %1; it was renamed to %2. Default settings are used for this run</translation>
    </message>
    <message>
        <source>无法读取设置文件 %1，本次使用默认设置</source>
        <translation>Cannot read the settings file %1. Default settings are used for this run</translation>
    </message>
    <message>
        <source>无法读取设置文件 %1，也无法改名保存；本次使用默认设置，设置为只读，更改不会保存</source>
        <translation>Cannot read the settings file %1, nor rename it. Default settings are used for this run; settings are read-only and changes will not be saved</translation>
    </message>
    <message>
        <source>命令列表有 %1 条命令超出上限（最多 %2 条，名称最多 %3 个字符，内容最多 %4 个字符），未载入</source>
        <translation>%1 commands of the command list exceed the limits (at most %2 commands, names of at most %3 characters, contents of at most %4 characters) and were not loaded</translation>
    </message>
    <message>
        <source>，原文件已另存为 %1</source>
        <translation>; the original file was saved as %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>无法保存设置到 %1：%2</source>
        <translation>Cannot save the settings to %1: %2</translation>
    </message>
    <message>
        <source>无法建立文档</source>
        <translation>cannot create the document</translation>
    </message>
    <message>
        <source>内容超出启动时可读取的上限</source>
        <translation>the contents exceed what can be read at start</translation>
    </message>
</context>
<context>
    <name>CCommandPanel</name>
    <message>
        <source>快捷键</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>结尾</source>
        <translation>Ending</translation>
    </message>
    <message>
        <source>延时(ms)</source>
        <translation>Delay (ms)</translation>
    </message>
    <message>
        <source>命令列表</source>
        <translation>Command List</translation>
    </message>
    <message>
        <source>双击或按回车发送一条命令；勾选的命令参与按顺序发送；前九条可用 Ctrl+1 至 Ctrl+9 发送</source>
        <translation>Double-click or press Enter to send a command; ticked commands take part in Send in Order; the first nine are sent with Ctrl+1 to Ctrl+9</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>添加一条命令</source>
        <translation>Add a command</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>编辑选中的命令</source>
        <translation>Edit the selected command</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>删除选中的命令</source>
        <translation>Delete the selected command</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>把选中的命令上移一行</source>
        <translation>Move the selected command up one row</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>把选中的命令下移一行</source>
        <translation>Move the selected command down one row</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>发送选中的命令</source>
        <translation>Send the selected command</translation>
    </message>
    <message>
        <source>按顺序发送</source>
        <translation>Send in Order</translation>
    </message>
    <message>
        <source>按各自的延时依次发送勾选的命令</source>
        <translation>Send the ticked commands one after another, each after its delay</translation>
    </message>
    <message>
        <source>循环</source>
        <translation>Loop</translation>
    </message>
    <message>
        <source>发送完最后一条后从第一条重新开始，直到停止</source>
        <translation>After the last command start again from the first, until stopped</translation>
    </message>
    <message>
        <source>顺序发送状态</source>
        <translation>Send in order status</translation>
    </message>
    <message>
        <source>勾选后参与按顺序发送</source>
        <translation>Ticked: takes part in Send in Order</translation>
    </message>
    <message>
        <source>文本</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>命令列表已满（最多 %1 条）</source>
        <translation>The command list is full (at most %1 commands)</translation>
    </message>
    <message>
        <source>删除命令</source>
        <translation>Delete Command</translation>
    </message>
    <message>
        <source>删除命令“%1”？</source>
        <translation>Delete the command “%1”?</translation>
    </message>
    <message>
        <source>无法发送</source>
        <translation>Cannot Send</translation>
    </message>
    <message>
        <source>命令“%1”：%2</source>
        <translation>Command “%1”: %2</translation>
    </message>
    <message>
        <source>无法按顺序发送</source>
        <translation>Cannot Send in Order</translation>
    </message>
    <message>
        <source>第 %1 条命令“%2”：%3</source>
        <translation>Command %1 “%2”: %3</translation>
    </message>
    <message>
        <source>没有勾选的命令。</source>
        <translation>No command is ticked.</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>停止按顺序发送</source>
        <translation>Stop sending in order</translation>
    </message>
    <message>
        <source>按顺序发送中</source>
        <translation>Sending in order</translation>
    </message>
    <message>
        <source>第 %1 轮：已发送第 %2 条</source>
        <translation>Round %1: sent command %2</translation>
    </message>
    <message>
        <source>已发送第 %1 条</source>
        <translation>Sent command %1</translation>
    </message>
    <message>
        <source>串口已关闭，按顺序发送已停止</source>
        <translation>Port closed; sending in order stopped</translation>
    </message>
    <message>
        <source>按顺序发送已停止</source>
        <translation>Sending in order stopped</translation>
    </message>
    <message>
        <source>按顺序发送已完成</source>
        <translation>Sending in order finished</translation>
    </message>
</context>
<context>
    <name>CDlgCommSetting</name>
    <message>
        <source>串口</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>端口 ：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>数据位：</source>
        <translation>Data bits:</translation>
    </message>
    <message>
        <source>校验位：</source>
        <translation>Parity:</translation>
    </message>
    <message>
        <source>停止位：</source>
        <translation>Stop bits:</translation>
    </message>
    <message>
        <source>流控：</source>
        <translation>Flow control:</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>参数无效：请在端口、波特率、数据位、校验位和停止位中各选一项。</source>
        <translation>Invalid settings: choose a port, a baud rate, data bits, parity and stop bits.</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close Port</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open Port</translation>
    </message>
    <message>
        <source>设置串口的参数</source>
        <translation>Set the serial port&apos;s parameters</translation>
    </message>
</context>
<context>
    <name>CDlgCommand</name>
    <message>
        <source>添加命令</source>
        <translation>Add Command</translation>
    </message>
    <message>
        <source>编辑命令</source>
        <translation>Edit Command</translation>
    </message>
    <message>
        <source>可不填</source>
        <translation>optional</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>十六进制（如 01 03 00 0A）</source>
        <translation>Hex (e.g. 01 03 00 0A)</translation>
    </message>
    <message>
        <source>结尾</source>
        <translation>Ending</translation>
    </message>
    <message>
        <source>延时（毫秒）</source>
        <translation>Delay (ms)</translation>
    </message>
    <message>
        <source>按顺序发送时，距上一条发送后等待的时间</source>
        <translation>In Send in Order, the time to wait after the previous command was sent</translation>
    </message>
    <message>
        <source>名称：</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>内容：</source>
        <translation>Data:</translation>
    </message>
    <message>
        <source>结尾：</source>
        <translation>Ending:</translation>
    </message>
    <message>
        <source>延时：</source>
        <translation>Delay:</translation>
    </message>
    <message>
        <source>命令没有要发送的内容：请填写内容或选择结尾。</source>
        <translation>The command has nothing to send: enter its data or choose an ending.</translation>
    </message>
    <message>
        <source>无法保存命令</source>
        <translation>Cannot Save Command</translation>
    </message>
</context>
<context>
    <name>CDlgOptions</name>
    <message>
        <source>发送结尾</source>
        <translation>Send line ending</translation>
    </message>
    <message>
        <source>十六进制结尾</source>
        <translation>Hex line ending</translation>
    </message>
    <message>
        <source>发送结尾：</source>
        <translation>Send ending:</translation>
    </message>
    <message>
        <source>十六进制结尾：</source>
        <translation>Hex ending:</translation>
    </message>
    <message>
        <source>记录接收数据到日志文件</source>
        <translation>Log received data to a file</translation>
    </message>
    <message>
        <source>发送后清空</source>
        <translation>Clear after send</translation>
    </message>
</context>
<context>
    <name>CEditEx</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>清除所有</source>
        <translation>Clear All</translation>
    </message>
    <message>
        <source>发→ </source>
        <translation>TX→ </translation>
    </message>
</context>
<context>
    <name>CFileTransfer</name>
    <message>
        <source>接收方取消了传输</source>
        <translation>the receiver cancelled the transfer</translation>
    </message>
    <message>
        <source>接收方在 %1 秒内没有请求数据</source>
        <translation>the receiver asked for no data within %1 seconds</translation>
    </message>
    <message>
        <source>同一数据块重发 %1 次仍未被接收方确认</source>
        <translation>a block sent %1 times was still not acknowledged by the receiver</translation>
    </message>
    <message>
        <source>读取文件失败</source>
        <translation>reading the file failed</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>文件发送</source>
        <translation>File send</translation>
    </message>
    <message>
        <source>正在发送文件“%1”，请等它完成或取消后再发送。</source>
        <translation>The file “%1” is being sent; wait until it finishes or cancel it, then send again.</translation>
    </message>
    <message>
        <source>文件“%1”不存在，没有发送任何内容。</source>
        <translation>The file “%1” does not exist; nothing was sent.</translation>
    </message>
    <message>
        <source>“%1”是文件夹，不是文件，没有发送任何内容。</source>
        <translation>“%1” is a folder, not a file; nothing was sent.</translation>
    </message>
    <message>
        <source>“%1”不是普通文件，没有发送任何内容。</source>
        <translation>“%1” is not a regular file; nothing was sent.</translation>
    </message>
    <message>
        <source>没有读取它的权限</source>
        <translation>no permission to read it</translation>
    </message>
    <message>
        <source>无法读取文件“%1”：%2。没有发送任何内容。</source>
        <translation>Cannot read the file “%1”: %2. Nothing was sent.</translation>
    </message>
    <message>
        <source>%1中止：读取文件“%2”失败（文件在发送中被改动或无法再读取）。%3</source>
        <translation>%1 aborted: reading the file “%2” failed (the file was changed during the send or can no longer be read). %3</translation>
    </message>
    <message>
        <source>%1完成：%2，%3 字节，用时 %4。</source>
        <translation>%1 complete: %2, %3 bytes in %4.</translation>
    </message>
    <message>
        <source>%1中止：%2。%3</source>
        <translation>%1 aborted: %2. %3</translation>
    </message>
    <message>
        <source>%1已取消。%2</source>
        <translation>%1 cancelled. %2</translation>
    </message>
    <message>
        <source>“%1”已被接收方确认 %2 / %3 字节。</source>
        <translation>The receiver acknowledged %2 / %3 bytes of “%1”.</translation>
    </message>
    <message>
        <source>“%1”已发送 %2 / %3 字节。</source>
        <translation>%2 / %3 bytes of “%1” were sent.</translation>
    </message>
    <message>
        <source>%1 发送</source>
        <translation>%1 send</translation>
    </message>
</context>
<context>
    <name>CFindBar</name>
    <message>
        <source>查找栏</source>
        <translation>Find bar</translation>
    </message>
    <message>
        <source>查找(&amp;N)：</source>
        <translation>Fi&amp;nd:</translation>
    </message>
    <message>
        <source>查找内容</source>
        <translation>Text to find</translation>
    </message>
    <message>
        <source>在接收区中查找</source>
        <translation>Find in the receive pane</translation>
    </message>
    <message>
        <source>区分大小写</source>
        <translation>Match case</translation>
    </message>
    <message>
        <source>上一个</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>查找上一个</source>
        <translation>Find previous</translation>
    </message>
    <message>
        <source>查找上一个 (Shift+F3)</source>
        <translation>Find previous (Shift+F3)</translation>
    </message>
    <message>
        <source>下一个</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>查找下一个</source>
        <translation>Find next</translation>
    </message>
    <message>
        <source>查找下一个 (F3)</source>
        <translation>Find next (F3)</translation>
    </message>
    <message>
        <source>查找结果</source>
        <translation>Find result</translation>
    </message>
    <message>
        <source>关闭查找栏</source>
        <translation>Close the find bar</translation>
    </message>
    <message>
        <source>关闭 (Esc)</source>
        <translation>Close (Esc)</translation>
    </message>
    <message>
        <source>不能查找控制字符</source>
        <translation>Cannot find control characters</translation>
    </message>
    <message>
        <source>未找到</source>
        <translation>Not found</translation>
    </message>
</context>
<context>
    <name>CLineControls</name>
    <message>
        <source>升高或降低 DTR 线</source>
        <translation>Raise or lower the DTR line</translation>
    </message>
    <message>
        <source>升高或降低 RTS 线</source>
        <translation>Raise or lower the RTS line</translation>
    </message>
    <message>
        <source>发送 Break</source>
        <translation>Send Break</translation>
    </message>
    <message>
        <source>发送 250 毫秒的 Break</source>
        <translation>Send a break of 250 ms</translation>
    </message>
    <message>
        <source>复位设备</source>
        <translation>Reset Device</translation>
    </message>
    <message>
        <source>DTR 和 RTS 降低 100 毫秒后再升高，复位带自动复位电路的板子</source>
        <translation>Lower DTR and RTS for 100 ms, then raise them: resets boards with an auto-reset circuit</translation>
    </message>
    <message>
        <source>DTR 线</source>
        <translation>DTR line</translation>
    </message>
    <message>
        <source>RTS 线</source>
        <translation>RTS line</translation>
    </message>
</context>
<context>
    <name>CLineStatus</name>
    <message>
        <source>清除发送</source>
        <translation>Clear To Send</translation>
    </message>
    <message>
        <source>数据设备就绪</source>
        <translation>Data Set Ready</translation>
    </message>
    <message>
        <source>载波检测</source>
        <translation>Carrier Detect</translation>
    </message>
    <message>
        <source>振铃指示</source>
        <translation>Ring Indicator</translation>
    </message>
    <message>
        <source>开</source>
        <translation>on</translation>
    </message>
    <message>
        <source>关</source>
        <translation>off</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>%1（%2）：%3</source>
        <translation>%1 (%2): %3</translation>
    </message>
    <message>
        <source>收发的字节数；单击清零</source>
        <translation>Bytes received and sent; click to reset</translation>
    </message>
    <message>
        <source>自打开串口以来收发的字节数；单击清零</source>
        <translation>Bytes received and sent since the port was opened; click to reset</translation>
    </message>
    <message>
        <source>计数清零</source>
        <translation>Reset Counters</translation>
    </message>
    <message>
        <source>将状态栏的收发字节数清零</source>
        <translation>Reset the byte counts in the status bar</translation>
    </message>
    <message>
        <source>收 %1  发 %2</source>
        <translation>RX %1  TX %2</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>配置串口</source>
        <translation>Serial port settings</translation>
    </message>
    <message>
        <source>复制选定内容并将其放到剪贴板上</source>
        <translation>Copy the selection to the clipboard</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>选定整个文档</source>
        <translation>Select the whole receive pane</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>显示程序信息、版本号和版权</source>
        <translation>Show the program&apos;s information, version and copyright</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>退出应用程序；提示保存文档</source>
        <translation>Quit the program</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>显示或隐藏工具栏</source>
        <translation>Show or hide the toolbar</translation>
    </message>
    <message>
        <source>切换工具栏</source>
        <translation>Toggle toolbar</translation>
    </message>
    <message>
        <source>显示或隐藏状态栏</source>
        <translation>Show or hide the status bar</translation>
    </message>
    <message>
        <source>切换状态栏</source>
        <translation>Toggle status bar</translation>
    </message>
    <message>
        <source>在接收区中查找文字</source>
        <translation>Find text in the receive pane</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>放大接收区的字体</source>
        <translation>Enlarge the receive pane&apos;s font</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom In</translation>
    </message>
    <message>
        <source>缩小接收区的字体</source>
        <translation>Shrink the receive pane&apos;s font</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom Out</translation>
    </message>
    <message>
        <source>接收区的字体恢复默认大小</source>
        <translation>Give the receive pane&apos;s font its default size</translation>
    </message>
    <message>
        <source>恢复默认大小</source>
        <translation>Reset Zoom</translation>
    </message>
    <message>
        <source>将接收区显示的文字保存到文件</source>
        <translation>Save the text shown in the receive pane to a file</translation>
    </message>
    <message>
        <source>保存接收区</source>
        <translation>Save Received Text</translation>
    </message>
    <message>
        <source>将接收区中选定的文字保存到文件</source>
        <translation>Save the text selected in the receive pane to a file</translation>
    </message>
    <message>
        <source>保存选中内容</source>
        <translation>Save Selection</translation>
    </message>
    <message>
        <source>查找下一个匹配</source>
        <translation>Find the next match</translation>
    </message>
    <message>
        <source>查找下一个</source>
        <translation>Find Next</translation>
    </message>
    <message>
        <source>查找上一个匹配</source>
        <translation>Find the previous match</translation>
    </message>
    <message>
        <source>查找上一个</source>
        <translation>Find Previous</translation>
    </message>
    <message>
        <source>在另一个窗口中画出接收行里的数值</source>
        <translation>Plot the numbers in received lines in another window</translation>
    </message>
    <message>
        <source>实时曲线</source>
        <translation>Live Plot</translation>
    </message>
    <message>
        <source>把文件的内容原样发送到串口</source>
        <translation>Send a file&apos;s contents to the port as they are</translation>
    </message>
    <message>
        <source>用 XMODEM 协议（128 字节数据块）发送文件</source>
        <translation>Send a file by XMODEM (128-byte blocks)</translation>
    </message>
    <message>
        <source>用 XMODEM-1K 协议（1024 字节数据块）发送文件</source>
        <translation>Send a file by XMODEM-1K (1024-byte blocks)</translation>
    </message>
    <message>
        <source>用 YMODEM 协议发送文件，连同文件名和大小</source>
        <translation>Send a file by YMODEM, with its name and size</translation>
    </message>
    <message>
        <source>停止正在发送的文件</source>
        <translation>Stop the file being sent</translation>
    </message>
    <message>
        <source>以简体中文显示菜单、对话框和消息</source>
        <translation>Show menus, dialogs and messages in Simplified Chinese</translation>
    </message>
    <message>
        <source>以英文显示菜单、对话框和消息</source>
        <translation>Show menus, dialogs and messages in English</translation>
    </message>
    <message>
        <source>工具栏</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>命令列表</source>
        <translation>Command List</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>配置串口	Ctrl+P</source>
        <translation>Port Settings...	Ctrl+P</translation>
    </message>
    <message>
        <source>保存接收区...	Ctrl+S</source>
        <translation>Save Received Text...	Ctrl+S</translation>
    </message>
    <message>
        <source>保存选中内容...</source>
        <translation>Save Selection...</translation>
    </message>
    <message>
        <source>发送文件...</source>
        <translation>Send File...</translation>
    </message>
    <message>
        <source>XMODEM 发送...</source>
        <translation>Send by XMODEM...</translation>
    </message>
    <message>
        <source>XMODEM-1K 发送...</source>
        <translation>Send by XMODEM-1K...</translation>
    </message>
    <message>
        <source>YMODEM 发送...</source>
        <translation>Send by YMODEM...</translation>
    </message>
    <message>
        <source>取消文件发送</source>
        <translation>Cancel File Send</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>编辑(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>复制(&amp;C)	Ctrl+C</source>
        <translation>&amp;Copy	Ctrl+C</translation>
    </message>
    <message>
        <source>清空接收</source>
        <translation>Clear Receive</translation>
    </message>
    <message>
        <source>清空发送</source>
        <translation>Clear Send</translation>
    </message>
    <message>
        <source>查找...	Ctrl+F</source>
        <translation>Find...	Ctrl+F</translation>
    </message>
    <message>
        <source>查找下一个	F3</source>
        <translation>Find Next	F3</translation>
    </message>
    <message>
        <source>查找上一个	Shift+F3</source>
        <translation>Find Previous	Shift+F3</translation>
    </message>
    <message>
        <source>视图(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>工具栏(&amp;T)</source>
        <translation>&amp;Toolbar</translation>
    </message>
    <message>
        <source>状态栏(&amp;S)</source>
        <translation>&amp;Status Bar</translation>
    </message>
    <message>
        <source>十六进制显示</source>
        <translation>Hex Display</translation>
    </message>
    <message>
        <source>显示时间戳</source>
        <translation>Timestamps</translation>
    </message>
    <message>
        <source>字符编码</source>
        <translation>Character Encoding</translation>
    </message>
    <message>
        <source>字节 (Latin-1)</source>
        <translation>Bytes (Latin-1)</translation>
    </message>
    <message>
        <source>ANSI 控制序列</source>
        <translation>ANSI Escape Sequences</translation>
    </message>
    <message>
        <source>原样显示</source>
        <translation>Show As They Are</translation>
    </message>
    <message>
        <source>显示颜色</source>
        <translation>Show Colours</translation>
    </message>
    <message>
        <source>去除</source>
        <translation>Strip</translation>
    </message>
    <message>
        <source>放大	Ctrl++</source>
        <translation>Zoom In	Ctrl++</translation>
    </message>
    <message>
        <source>缩小	Ctrl+-</source>
        <translation>Zoom Out	Ctrl+-</translation>
    </message>
    <message>
        <source>恢复默认大小	Ctrl+0</source>
        <translation>Reset Zoom	Ctrl+0</translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>选项(&amp;O)</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>十六进制发送</source>
        <translation>Hex Send</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>关于 Quillon(&amp;A)...</source>
        <translation>&amp;About Quillon...</translation>
    </message>
    <message>
        <source>就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>发送文件</source>
        <translation>Send File</translation>
    </message>
    <message>
        <source>%1 发送</source>
        <translation>%1 send</translation>
    </message>
    <message>
        <source>无法发送文件</source>
        <translation>Cannot Send File</translation>
    </message>
    <message>
        <source>文件发送中止</source>
        <translation>File Send Aborted</translation>
    </message>
    <message>
        <source>程序退出，%1 条未发送完的字符串已丢弃</source>
        <translation>Program quitting: %1 strings not sent in full were dropped</translation>
    </message>
    <message>
        <source>%1 的设备已重新接入，串口已自动打开</source>
        <translation>The device of %1 is back; the port was opened again</translation>
    </message>
    <message>
        <source>显示发送数据</source>
        <translation>Show Sent Data</translation>
    </message>
</context>
<context>
    <name>CPaneSaver</name>
    <message>
        <source>保存接收区</source>
        <translation>Save Received Text</translation>
    </message>
    <message>
        <source>保存选中内容</source>
        <translation>Save Selection</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>无法保存</source>
        <translation>Cannot Save</translation>
    </message>
    <message>
        <source>无法保存到 %1：%2</source>
        <translation>Cannot save to %1: %2</translation>
    </message>
</context>
<context>
    <name>CPeriodicSend</name>
    <message>
        <source>串口未打开。</source>
        <translation>The port is not open.</translation>
    </message>
</context>
<context>
    <name>CPlotCanvas</name>
    <message>
        <source>序号 %1</source>
        <translation>Index %1</translation>
    </message>
    <message>
        <source>时间 %1 秒</source>
        <translation>Time %1 s</translation>
    </message>
    <message>
        <source>曲线图</source>
        <translation>Plot</translation>
    </message>
    <message>
        <source>滚轮缩放横轴，按住 Ctrl 或 Shift 缩放纵轴；拖动平移；双击或 Home 键回到跟随最新数据</source>
        <translation>Wheel zooms the x axis, with Ctrl or Shift the y axis; drag to pan; double-click or Home to follow the latest data again</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>时间 (秒)</source>
        <translation>Time (s)</translation>
    </message>
    <message>
        <source>等待含数字的行…</source>
        <translation>Waiting for lines with numbers…</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>CPlotFeed</name>
    <message>
        <source>值%1</source>
        <translation>Value%1</translation>
    </message>
</context>
<context>
    <name>CPlotWindow</name>
    <message>
        <source>实时曲线</source>
        <translation>Live Plot</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>画面停住，数据照常记录</source>
        <translation>Freeze the picture; data is still recorded</translation>
    </message>
    <message>
        <source>跟随最新</source>
        <translation>Follow Latest</translation>
    </message>
    <message>
        <source>回到显示全部记录并跟随最新数据（双击曲线或按 Home 键同样）</source>
        <translation>Show all records again and follow the latest data (double-click the plot or press Home likewise)</translation>
    </message>
    <message>
        <source>横轴</source>
        <translation>X axis</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>到达时间</source>
        <translation>Arrival time</translation>
    </message>
    <message>
        <source>自动纵轴</source>
        <translation>Auto Y</translation>
    </message>
    <message>
        <source>至</source>
        <translation>to</translation>
    </message>
    <message>
        <source>纵轴下限</source>
        <translation>Y axis minimum</translation>
    </message>
    <message>
        <source>纵轴上限</source>
        <translation>Y axis maximum</translation>
    </message>
    <message>
        <source>每条保留</source>
        <translation>Keep</translation>
    </message>
    <message>
        <source> 点</source>
        <translation> points</translation>
    </message>
    <message>
        <source>每条曲线保留的点数</source>
        <translation>Points kept per series</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>清除全部曲线</source>
        <translation>Clear all series</translation>
    </message>
    <message>
        <source>导出 CSV…</source>
        <translation>Export CSV…</translation>
    </message>
    <message>
        <source>导出 CSV</source>
        <translation>Export CSV</translation>
    </message>
    <message>
        <source>导出 PNG…</source>
        <translation>Export PNG…</translation>
    </message>
    <message>
        <source>导出 PNG</source>
        <translation>Export PNG</translation>
    </message>
    <message>
        <source>图例</source>
        <translation>Legend</translation>
    </message>
    <message>
        <source>勾选的曲线才画出；空格键切换</source>
        <translation>Only ticked series are drawn; Space toggles</translation>
    </message>
    <message>
        <source>光标处的值</source>
        <translation>Values at the cursor</translation>
    </message>
    <message>
        <source>接收统计</source>
        <translation>Receive statistics</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>勾选则画出“%1”</source>
        <translation>Tick to draw “%1”</translation>
    </message>
    <message>
        <source>%1 行，%2 行含数字</source>
        <translation>%1 lines, %2 with numbers</translation>
    </message>
    <message>
        <source>，%1 行过长未读</source>
        <translation>, %1 too long to read</translation>
    </message>
    <message>
        <source>曲线已达 %1 条上限：另有 %2 个数值未画出（最先的一个属于“%3”）。</source>
        <translation>The plot has reached its limit of %1 series: %2 more values were not drawn (the first belonged to “%3”).</translation>
    </message>
    <message>
        <source>显示全部</source>
        <translation>Show All</translation>
    </message>
    <message>
        <source>实时曲线-%1.%2</source>
        <translation>live-plot-%1.%2</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv);;所有文件 (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>PNG 图像 (*.png);;所有文件 (*)</source>
        <translation>PNG images (*.png);;All files (*)</translation>
    </message>
    <message>
        <source>导出失败</source>
        <translation>Export Failed</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
</context>
<context>
    <name>CPortSession</name>
    <message>
        <source>%1 的设备已断开，重新接入后将自动打开</source>
        <translation>The device of %1 was unplugged; the port opens again when it is back</translation>
    </message>
    <message>
        <source>程序退出</source>
        <translation>the program is quitting</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>串口已关闭</source>
        <translation>the port was closed</translation>
    </message>
    <message>
        <source>串口已关闭，%1 条未发送完的字符串已丢弃</source>
        <translation>Port closed: %1 strings not sent in full were dropped</translation>
    </message>
    <message>
        <source>串口的设备已断开</source>
        <translation>the port&apos;s device was unplugged</translation>
    </message>
    <message>
        <source>串口未打开，无法发送文件。</source>
        <translation>The port is not open; cannot send the file.</translation>
    </message>
</context>
<context>
    <name>CQuillonView</name>
    <message>
        <source>定时发送</source>
        <translation>Periodic send</translation>
    </message>
    <message>
        <source>发送历史</source>
        <translation>Send history</translation>
    </message>
    <message>
        <source>发送字符串等待队列</source>
        <translation>Send queue</translation>
    </message>
    <message>
        <source>勾选后按间隔反复发送输入框中的内容</source>
        <translation>Ticked: send the input line again and again at the interval</translation>
    </message>
    <message>
        <source>定时发送间隔（毫秒）</source>
        <translation>Periodic send interval (ms)</translation>
    </message>
    <message>
        <source>定时发送的间隔，10 至 3600000 毫秒</source>
        <translation>The periodic send&apos;s interval, 10 to 3600000 ms</translation>
    </message>
    <message>
        <source>定时发送跳过次数</source>
        <translation>Periodic sends skipped</translation>
    </message>
    <message>
        <source>输入</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>请输入十六进制字节：</source>
        <translation>Hex bytes to send:</translation>
    </message>
    <message>
        <source>请输入要发送的字符：</source>
        <translation>Text to send:</translation>
    </message>
    <message>
        <source>例如 01 03 00 0A</source>
        <translation>e.g. 01 03 00 0A</translation>
    </message>
    <message>
        <source>要发送的十六进制字节</source>
        <translation>Hex bytes to send</translation>
    </message>
    <message>
        <source>要发送的字符</source>
        <translation>Text to send</translation>
    </message>
    <message>
        <source>无法发送</source>
        <translation>Cannot Send</translation>
    </message>
    <message>
        <source>无法定时发送</source>
        <translation>Cannot Send Periodically</translation>
    </message>
    <message>
        <source>定时发送已停止</source>
        <translation>Periodic Send Stopped</translation>
    </message>
    <message>
        <source>已跳过 %1 次</source>
        <translation>%1 skipped</translation>
    </message>
    <message>
        <source>上一次定时发送尚未写完时，本次发送被跳过</source>
        <translation>A send is skipped while the previous periodic send is still being written</translation>
    </message>
    <message>
        <source>勾选后按间隔反复发送输入框中的内容（%1）</source>
        <translation>Ticked: send the input line again and again at the interval (%1)</translation>
    </message>
    <message>
        <source>共 %1 个字符</source>
        <translation>%1 characters</translation>
    </message>
</context>
<context>
    <name>CReceiveCapture</name>
    <message>
        <source>无法创建日志文件 %1，已停止记录接收数据</source>
        <translation>Cannot create the log file %1; logging of received data stopped</translation>
    </message>
    <message>
        <source>写入日志文件 %1 失败（磁盘已满或设备出错），已停止记录接收数据</source>
        <translation>Writing the log file %1 failed (disk full or device error); logging of received data stopped</translation>
    </message>
    <message>
        <source>日志文件 %1 的写入跟不上接收速度，已停止记录接收数据</source>
        <translation>Writing the log file %1 cannot keep up with the data received; logging of received data stopped</translation>
    </message>
</context>
<context>
    <name>CSendEdit</name>
    <message>
        <source>无法粘贴</source>
        <translation>Cannot Paste</translation>
    </message>
    <message>
        <source>粘贴后发送行将有 %1 个字符，超过了发送行的上限 %2 个字符。未粘贴任何内容。</source>
        <translation>After the paste the send line would have %1 characters, more than its limit of %2. Nothing was pasted.</translation>
    </message>
    <message>
        <source>长行，共 %1 个字符，按 Enter 发送，按退格键清除：“%2”</source>
        <translation>Long line of %1 characters; Enter sends it, Backspace clears it: “%2”</translation>
    </message>
</context>
<context>
    <name>CSendEncoder</name>
    <message>
        <source>“%1” (%2)</source>
        <translation>“%1” (%2)</translation>
    </message>
    <message>
        <source>第 %1 个字符 %2 不是单字节字符，无法按 字节 (Latin-1) 编码发送。请在“视图”菜单的“字符编码”中选择 UTF-8 或 GB18030。</source>
        <translation>Character %1, %2, is not a single-byte character and cannot be sent in the Bytes (Latin-1) encoding. Choose UTF-8 or GB18030 under View &gt; Character Encoding.</translation>
    </message>
    <message>
        <source>第 %1 个字符处的十六进制数“%2”只有一位，每个字节需要两位十六进制数字。</source>
        <translation>The hex number “%2” at character %1 has one digit; each byte needs two hex digits.</translation>
    </message>
    <message>
        <source>第 %1 个字符 %2 不是十六进制数字。十六进制发送只接受 0-9、A-F，字节之间可用空格或逗号分隔。</source>
        <translation>Character %1, %2, is not a hex digit. Hex send takes only 0-9 and A-F, with spaces or commas between bytes.</translation>
    </message>
</context>
<context>
    <name>CSendQueue</name>
    <message>
        <source>发送字符串等待队列</source>
        <translation>Send queue</translation>
    </message>
    <message>
        <source>等待中</source>
        <translation>waiting</translation>
    </message>
</context>
<context>
    <name>CTransferBar</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>文件发送进度</source>
        <translation>File send progress</translation>
    </message>
    <message>
        <source>取消文件发送</source>
        <translation>Cancel file send</translation>
    </message>
    <message>
        <source>停止发送文件</source>
        <translation>Stop sending the file</translation>
    </message>
    <message>
        <source>等待接收方请求数据…</source>
        <translation>Waiting for the receiver to ask for data…</translation>
    </message>
    <message>
        <source>  剩余 %1</source>
        <translation>  %1 left</translation>
    </message>
    <message>
        <source>%1，%2</source>
        <translation>%1, %2</translation>
    </message>
</context>
<context>
    <name>CommSetting</name>
    <message>
        <source>未填写波特率</source>
        <translation>no baud rate given</translation>
    </message>
    <message>
        <source>波特率“%1”不是 1 到 %2 之间的整数</source>
        <translation>the baud rate “%1” is not a whole number from 1 to %2</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>LineEnding</name>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>OpenFailureText</name>
    <message>
        <source>无法打开 %1：找不到该设备（未接入或名称有误）</source>
        <translation>Cannot open %1: device not found (not plugged in, or the name is wrong)</translation>
    </message>
    <message>
        <source>无法打开 %1：没有访问该设备的权限。当前用户已在 %2 组中，但本次登录尚未生效，请重新登录</source>
        <translation>Cannot open %1: no permission to use the device. The user is in the %2 group, but not yet in this login session: log in again</translation>
    </message>
    <message>
        <source>无法打开 %1：没有访问该设备的权限。请将当前用户加入 %2 组，然后重新登录</source>
        <translation>Cannot open %1: no permission to use the device. Add the user to the %2 group, then log in again</translation>
    </message>
    <message>
        <source>无法打开 %1：没有访问该设备的权限，只有用户 %2 可以读写它。请添加一条 udev 规则把该设备交给某个组（如 dialout）并加入该组，或以 %2 身份运行</source>
        <translation>Cannot open %1: no permission to use the device; only the user %2 can read and write it. Add a udev rule that gives the device to a group (such as dialout) and join that group, or run as %2</translation>
    </message>
    <message>
        <source>无法打开 %1：没有访问该设备的权限</source>
        <translation>Cannot open %1: no permission to use the device</translation>
    </message>
    <message>
        <source>无法打开 %1：设备正被其他程序占用</source>
        <translation>Cannot open %1: the device is in use by another program</translation>
    </message>
    <message>
        <source>无法打开 %1：设备正被其他程序占用（%2，进程号 %3）</source>
        <translation>Cannot open %1: the device is in use by another program (%2, process %3)</translation>
    </message>
    <message>
        <source>无法打开 %1：该设备不是串口</source>
        <translation>Cannot open %1: the device is not a serial port</translation>
    </message>
    <message>
        <source>无法打开 %1：串口不接受所选的参数</source>
        <translation>Cannot open %1: the port does not accept the chosen settings</translation>
    </message>
    <message>
        <source>无法打开 %1：串口不支持波特率 %2（设备实际设为 %3）</source>
        <translation>Cannot open %1: the port does not support the baud rate %2 (the device set %3)</translation>
    </message>
    <message>
        <source>无法打开 %1：串口不接受波特率 %2</source>
        <translation>Cannot open %1: the port does not accept the baud rate %2</translation>
    </message>
    <message>
        <source>无法打开 %1：串口不支持所选的流控</source>
        <translation>Cannot open %1: the port does not support the chosen flow control</translation>
    </message>
    <message>
        <source>无法打开 %1（系统错误 %2）</source>
        <translation>Cannot open %1 (system error %2)</translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>SerialErrorText</name>
    <message>
        <source>%1（系统错误 %2）</source>
        <translation>%1 (system error %2)</translation>
    </message>
    <message>
        <source>%1（系统错误 %2：%3）</source>
        <translation>%1 (system error %2: %3)</translation>
    </message>
</context>
<context>
    <name>SharedText</name>
    <message>
        <source>版本 %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>串口配置</source>
        <translation>Port Settings</translation>
    </message>
    <message>
        <source>清空发送</source>
        <translation>Clear Send</translation>
    </message>
    <message>
        <source>选项</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>SystemPortList</name>
    <message>
        <source>序列号 %1</source>
        <translation>serial number %1</translation>
    </message>
    <message>
        <source>即 %1</source>
        <translation>i.e. %1</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>TransferText</name>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 分 %2 秒</source>
        <translation>%1 min %2 s</translation>
    </message>
    <message>
        <source>%1 小时 %2 分</source>
        <translation>%1 h %2 min</translation>
    </message>
</context>
</TS>
