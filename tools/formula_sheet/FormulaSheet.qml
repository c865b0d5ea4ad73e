import QtQuick
import Kalvo
import Kalvo.Core

// About thirty formulas of junior and senior high-school mathematics, physics and
// chemistry inside Chinese sentences, with a table and pictures, as the question view
// draws them on the lesson player's dark panels.
Window {
    id: window
    color: "#0B1A3A"
    title: "formula sheet"

    readonly property var items: [
        "1. 计算：<tex>\\frac{1}{2}+\\frac{1}{3}=\\frac{5}{6}</tex>，再把结果化成小数。",
        "2. 化简 <tex>\\sqrt{12}-\\sqrt{3}</tex> 的结果是 <tex>\\sqrt{3}</tex>，而 <tex>\\sqrt[3]{27}=3</tex>。",
        "3. 若 <tex>a^2+b^2=c^2</tex>，则 <tex>\\triangle ABC</tex> 是直角三角形，且 <tex>\\angle C=90^\\circ</tex>。",
        "4. 解方程 <tex>x^2-5x+6=0</tex>，得 <tex>x_1=2</tex>，<tex>x_2=3</tex>。",
        "5. 解方程组 <tex>\\begin{cases} x+y=5 \\\\ 2x-y=1 \\end{cases}</tex> 得 <tex>x=2</tex>，<tex>y=3</tex>。",
        "6. 已知向量 <tex>\\vec{a}=(1,2)</tex>，<tex>\\vec{b}=(-2,1)</tex>，则 <tex>\\vec{a}\\cdot\\vec{b}=0</tex>，即 <tex>\\vec{a}\\perp\\vec{b}</tex>。",
        "7. 在 <tex>\\triangle ABC</tex> 中，<tex>\\overrightarrow{AB}+\\overrightarrow{BC}=\\overrightarrow{AC}</tex>。",
        "8. 二次函数 <tex>y=ax^2+bx+c\\ (a\\neq 0)</tex> 的顶点是 <tex>\\left(-\\frac{b}{2a},\\frac{4ac-b^2}{4a}\\right)</tex>。",
        "9. 函数 <tex>f(x)=\\log_2(x+1)</tex> 的定义域为 <tex>\\{x\\mid x>-1\\}</tex>。",
        "10. 对任意角 <tex>\\alpha</tex>，<tex>\\sin^2\\alpha+\\cos^2\\alpha=1</tex>，<tex>\\tan\\alpha=\\frac{\\sin\\alpha}{\\cos\\alpha}</tex>。",
        "11. 等差数列 <tex>a_n=2n-1</tex> 的前 <tex>n</tex> 项和 <tex>S_n=n^2</tex>，且 <tex>\\sum_{k=1}^{n}k=\\frac{n(n+1)}{2}</tex>。",
        "12. 不等式 <tex>|x-1|\\le 2</tex> 的解集是 <tex>[-1,3]</tex>；<tex>A\\cap B=\\varnothing</tex>。",
        "13. <tex>\\lim_{x\\to 0}\\frac{\\sin x}{x}=1</tex>，<tex>\\int_0^1 x^2\\,dx=\\frac{1}{3}</tex>。",
        "14. 因为 <tex>\\angle 1=\\angle 2</tex>，所以 <tex>AB\\parallel CD</tex>；<tex>2^{-1}=\\frac{1}{2}</tex>。",
        "15. 下表是函数 <tex>y=2x+1</tex> 的几组对应值：<table><tr><th><tex>x</tex></th><th>1</th><th>2</th><th>3</th></tr><tr><td><tex>y</tex></td><td>3</td><td>5</td><td>7</td></tr></table>"
,
        "16. 汽车的速度 <tex>v=\\frac{s}{t}=\\frac{100\\,\\text{m}}{20\\,\\text{s}}=5\\,\\text{m/s}</tex>。",
        "17. 水的密度 <tex>\\rho=\\frac{m}{V}=1.0\\times 10^{3}\\,\\text{kg/m}^{3}</tex>。",
        "18. 牛顿第二定律 <tex>F=ma</tex>，功 <tex>W=Fs\\cos\\theta</tex>，动能 <tex>E_k=\\frac{1}{2}mv^2</tex>。",
        "19. 欧姆定律 <tex>I=\\frac{U}{R}</tex>，电功率 <tex>P=UI=I^2R</tex>。",
        "20. 浮力 <tex>F_{\\text{浮}}=\\rho_{\\text{液}}gV_{\\text{排}}</tex>，单位换算 <tex>1\\,\\text{千米/时}=\\frac{1}{3.6}\\,\\text{米/秒}</tex>。",
        "21. 万有引力 <tex>F=G\\frac{m_1m_2}{r^2}</tex>，其中 <tex>G=6.67\\times10^{-11}\\,\\text{N}\\cdot\\text{m}^2/\\text{kg}^2</tex>。",
        "22. 氢气燃烧：<tex>\\ce{2H2 + O2 ->[点燃] 2H2O}</tex>。",
        "23. 煅烧石灰石：<tex>\\ce{CaCO3 ->[高温] CaO + CO2 ^}</tex>。",
        "24. 铁与硫酸铜溶液反应：<tex>\\ce{Fe + CuSO4 = FeSO4 + Cu}</tex>。",
        "25. 中和反应：<tex>\\ce{NaOH + HCl = NaCl + H2O}</tex>，溶液中有 <tex>\\ce{Na+}</tex> 和 <tex>\\ce{Cl-}</tex>。",
        "26. 硫酸根离子 <tex>\\ce{SO4^2-}</tex>，铵根离子 <tex>\\ce{NH4+}</tex>。",
        "27. 可逆反应 <tex>\\ce{N2 + 3H2 <=>[高温、高压][催化剂] 2NH3}</tex>。",
        "28. 如图，<tex>\\angle ACB=90^\\circ</tex>，<tex>c=\\sqrt{a^2+b^2}</tex>：<br><img src=\"" + pictureBase + "triangle.png\">",
        "29. 一张取不到的图 <img src=\"" + pictureBase + "missing.png\"> 与一个写错的公式 <tex>\\frac{1}{</tex>，其余照常显示。",
        "30. 圆的面积 <tex>S=\\pi r^2</tex>，周长 <tex>C=2\\pi r</tex>；<tex>(x+1)^2\\geq 0</tex>。"
    ]

    Row {
        x: ScreenUtil.w(40)
        y: ScreenUtil.h(24)
        spacing: ScreenUtil.w(40)

        Repeater {
            model: 3
            delegate: Column {
                id: column
                required property int index
                width: ScreenUtil.w(586)
                spacing: ScreenUtil.h(4)
                Repeater {
                    model: window.items.slice(column.index * 10, column.index * 10 + 10)
                    delegate: SolutionHtmlWidget {
                        required property string modelData
                        required property int index
                        width: column.width
                        html: modelData
                        // The answer colour and the second family, as the review draws them.
                        color: column.index === 2 && index === 9 ? "#84FFA5" : "white"
                        fontFamily: index % 2 === 0 ? "Italic" : "HarmonyOS Sans"
                    }
                }
            }
        }
    }
}
