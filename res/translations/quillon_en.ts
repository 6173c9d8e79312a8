<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CLineControls</name>
    <message>
        <source>升高或降低 DTR 线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>升高或降低 RTS 线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送 Break</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送 250 毫秒的 Break</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复位设备</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DTR 和 RTS 降低 100 毫秒后再升高，复位带自动复位电路的板子</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DTR 线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RTS 线</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CLineStatus</name>
    <message>
        <source>清除发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>数据设备就绪</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>载波检测</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>振铃指示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未知</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1（%2）：%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>收发的字节数；单击清零</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>自打开串口以来收发的字节数；单击清零</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>计数清零</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>将状态栏的收发字节数清零</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>收 %1  发 %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>配置串口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制选定内容并将其放到剪贴板上</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选定整个文档</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>全选</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示程序信息、版本号和版权</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关于</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出应用程序；提示保存文档</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示或隐藏工具栏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>切换工具栏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示或隐藏状态栏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>切换状态栏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在接收区中查找文字</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查找</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>放大接收区的字体</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>放大</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>缩小接收区的字体</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>缩小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>接收区的字体恢复默认大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复默认大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>将接收区显示的文字保存到文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存接收区</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>将接收区中选定的文字保存到文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存选中内容</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查找下一个匹配</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查找下一个</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查找上一个匹配</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查找上一个</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>在另一个窗口中画出接收行里的数值</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>实时曲线</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>把文件的内容原样发送到串口</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用 XMODEM 协议（128 字节数据块）发送文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用 XMODEM-1K 协议（1024 字节数据块）发送文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>用 YMODEM 协议发送文件，连同文件名和大小</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止正在发送的文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>以简体中文显示菜单、对话框和消息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>以英文显示菜单、对话框和消息</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>工具栏</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>命令列表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>配置串口	Ctrl+P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存接收区...	Ctrl+S</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存选中内容...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送文件...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XMODEM 发送...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XMODEM-1K 发送...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>YMODEM 发送...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消文件发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>编辑(&amp;E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>复制(&amp;C)	Ctrl+C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空接收</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查找...	Ctrl+F</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查找下一个	F3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查找上一个	Shift+F3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>视图(&amp;V)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>工具栏(&amp;T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>状态栏(&amp;S)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>十六进制显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示时间戳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>字符编码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>字节 (Latin-1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ANSI 控制序列</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>原样显示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>显示颜色</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>去除</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>放大	Ctrl++</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>缩小	Ctrl+-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>恢复默认大小	Ctrl+0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>工具(&amp;T)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选项(&amp;O)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>十六进制发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>关于 Quillon(&amp;A)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>就绪</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发送文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法发送文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件发送中止</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>程序退出，%1 条未发送完的字符串已丢弃</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 的设备已重新接入，串口已自动打开</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SharedText</name>
    <message>
        <source>版本 %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未连接</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>串口配置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>清空发送</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>选项</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
