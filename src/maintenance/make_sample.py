#!/usr/bin/python3
"""Writes sample.xls, the model workbook the import wizard shows the clerk.

The first row holds the column headers the import maps by default; identity
numbers are text cells, so that Excel keeps all eighteen digits.
Usage: make_sample.py <out.xls>
"""
import datetime
import sys

import xlwt

HEADERS = ["编号", "姓名", "户口类别", "楼(幢)号", "户(室)号", "曾用名", "户主姓名", "与户主关系",
           "身份证号", "签发机关", "签发日期", "出生日期", "出生地", "性别", "身高", "血型", "健康状况",
           "户籍所在地", "民族", "籍贯", "现住址", "其他住址", "文化程度", "婚姻状况", "兵役状况",
           "宗教信仰", "政治面貌", "职业", "服务处所", "户口性质", "户口簿号", "户籍状况", "联系电话",
           "登记日期", "备注"]
ROWS = [
    {"编号": "00000001", "姓名": "张明", "户口类别": "常住人口", "楼(幢)号": "1", "户(室)号": "101",
     "户主姓名": "张明", "与户主关系": "户主", "身份证号": "11010519800101001X",
     "出生日期": datetime.date(1980, 1, 1), "性别": "男", "民族": "汉族", "现住址": "幸福路1号101室",
     "婚姻状况": "已婚", "联系电话": "13800000001", "登记日期": datetime.date(2010, 5, 1)},
    {"编号": "00000002", "姓名": "李红", "户口类别": "常住人口", "楼(幢)号": "1", "户(室)号": "101",
     "户主姓名": "张明", "与户主关系": "妻", "身份证号": "110105198203150026",
     "出生日期": datetime.date(1982, 3, 15), "性别": "女", "民族": "汉族", "现住址": "幸福路1号101室",
     "婚姻状况": "已婚", "登记日期": datetime.date(2010, 5, 1), "备注": "示例数据，可删除"},
]

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("居民资料")
bold = xlwt.easyxf("font: bold on")
text = xlwt.easyxf(num_format_str="@")
date = xlwt.easyxf(num_format_str="YYYY-MM-DD")
for c, h in enumerate(HEADERS):
    sheet.write(0, c, h, bold)
    sheet.col(c).width = 256 * (20 if h in ("身份证号", "现住址") else 12)
for r, row in enumerate(ROWS, start=1):
    for c, h in enumerate(HEADERS):
        v = row.get(h)
        if isinstance(v, datetime.date):
            sheet.write(r, c, v, date)
        elif v is not None:
            sheet.write(r, c, v, text)
book.save(sys.argv[1])
